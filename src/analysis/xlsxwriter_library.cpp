// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/xlsxwriter_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>

namespace tarvelio {

namespace {

// The shared object the build compiled against, as the dynamic linker would have looked it up.
constexpr const char* kSoname = TARVELIO_XLSXWRITER_SONAME;

struct Loaded {
  XlsxWriterLibrary functions{};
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
  // Never closed: another thread may still be writing a workbook while the process ends. Bound
  // lazily, as linking it would have: it pulls in a crypto library of thousands of functions.
  void* library = dlopen(kSoname, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    loaded.error = reason != nullptr ? reason : std::string("无法加载 ") + kSoname;
    return loaded;
  }
  XlsxWriterLibrary& f = loaded.functions;
  std::string& e = loaded.error;
  const bool resolved[] = {resolve(library, "workbook_new", f.new_workbook, e),
                           resolve(library, "lxw_workbook_free", f.free_workbook, e),
                           resolve(library, "workbook_add_worksheet", f.add_worksheet, e),
                           resolve(library, "workbook_add_format", f.add_format, e),
                           resolve(library, "workbook_close", f.close_workbook, e),
                           resolve(library, "format_set_bold", f.set_bold, e),
                           resolve(library, "format_set_font_size", f.set_font_size, e),
                           resolve(library, "format_set_font_color", f.set_font_color, e),
                           resolve(library, "format_set_bg_color", f.set_bg_color, e),
                           resolve(library, "format_set_pattern", f.set_pattern, e),
                           resolve(library, "worksheet_merge_range", f.merge_range, e),
                           resolve(library, "worksheet_write_string", f.write_string, e),
                           resolve(library, "worksheet_write_number", f.write_number, e),
                           resolve(library, "lxw_strerror", f.strerror, e)};
  loaded.complete = std::all_of(std::begin(resolved), std::end(resolved), [](bool r) { return r; });
  return loaded;
}

const Loaded& loaded() {
  static const Loaded library = load();  // thread-safe, once
  return library;
}

}  // namespace

const XlsxWriterLibrary* xlsxwriter_library() {
  const Loaded& library = loaded();
  return library.complete ? &library.functions : nullptr;
}

std::string xlsxwriter_load_error() { return loaded().error; }

}  // namespace tarvelio
