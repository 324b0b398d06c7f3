// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/curl_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>

namespace tarvelio {

namespace {

// The name libcurl's ABI has had since 2006, as the dynamic linker would have looked it up.
constexpr const char* kSoname = "libcurl.so.4";

struct Loaded {
  CurlLibrary functions{};
  bool complete = false;
  std::string error;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr && error.empty()) error = std::string(kSoname) + " 中没有 " + name;
  return function != nullptr;
}

Loaded load() {
  Loaded loaded;
  // Never closed: a worker may still be in libcurl while the process ends.
  void* library = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    loaded.error = reason != nullptr ? reason : std::string("无法加载 ") + kSoname;
    return loaded;
  }
  CurlLibrary& f = loaded.functions;
  std::string& e = loaded.error;
  const bool resolved[] = {resolve(library, "curl_global_init", f.global_init, e),
                           resolve(library, "curl_version_info", f.version_info, e),
                           resolve(library, "curl_easy_init", f.easy_init, e),
                           resolve(library, "curl_easy_cleanup", f.easy_cleanup, e),
                           resolve(library, "curl_easy_setopt", f.easy_setopt, e),
                           resolve(library, "curl_easy_getinfo", f.easy_getinfo, e),
                           resolve(library, "curl_easy_header", f.easy_header, e),
                           resolve(library, "curl_easy_perform", f.easy_perform, e),
                           resolve(library, "curl_easy_strerror", f.easy_strerror, e),
                           resolve(library, "curl_slist_append", f.slist_append, e),
                           resolve(library, "curl_slist_free_all", f.slist_free_all, e)};
  loaded.complete = std::all_of(std::begin(resolved), std::end(resolved), [](bool r) { return r; });
  return loaded;
}

const Loaded& loaded() {
  static const Loaded library = load();  // thread-safe, once
  return library;
}

}  // namespace

const CurlLibrary* curl_library() {
  const Loaded& library = loaded();
  return library.complete ? &library.functions : nullptr;
}

std::string curl_load_error() { return loaded().error; }

}  // namespace tarvelio
