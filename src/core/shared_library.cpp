// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared_library.h"

#include <dlfcn.h>

namespace tarvelio {

// Opens a library with dlopen and looks up its functions, keeping the first failure as text
// instead of ending the program.
SharedLibrary::SharedLibrary(const char* soname, Binding binding) : soname_(soname) {
  handle_ = dlopen(soname, (binding == Binding::now ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message once read, so the result is kept.
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : std::string("无法加载 ") + soname;
  }
}

void* SharedLibrary::find(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* function = dlsym(handle_, name);
  if (function == nullptr && error_.empty()) error_ = std::string(soname_) + " 中没有 " + name;
  return function;
}

}  // namespace tarvelio
