// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/xlsxwriter_library.h"

#include "core/shared_library.h"

namespace tarvelio {

namespace {

const LoadedLibrary<XlsxWriterLibrary>& loaded() {
  // The name (SONAME) of the library the build compiled against, bound lazily as linking it
  // would have been: it pulls in a crypto library of thousands of functions.
  static const LoadedLibrary<XlsxWriterLibrary> library(
      TARVELIO_XLSXWRITER_SONAME, Binding::lazy, [](SharedLibrary& library, XlsxWriterLibrary& f) {
        library.resolve("workbook_new", f.new_workbook);
        library.resolve("lxw_workbook_free", f.free_workbook);
        library.resolve("workbook_add_worksheet", f.add_worksheet);
        library.resolve("workbook_add_format", f.add_format);
        library.resolve("workbook_close", f.close_workbook);
        library.resolve("format_set_bold", f.set_bold);
        library.resolve("format_set_font_size", f.set_font_size);
        library.resolve("format_set_font_color", f.set_font_color);
        library.resolve("format_set_bg_color", f.set_bg_color);
        library.resolve("format_set_pattern", f.set_pattern);
        library.resolve("worksheet_merge_range", f.merge_range);
        library.resolve("worksheet_write_string", f.write_string);
        library.resolve("worksheet_write_number", f.write_number);
        library.resolve("lxw_strerror", f.strerror);
      });  // thread-safe, once
  return library;
}

}  // namespace

const XlsxWriterLibrary* xlsxwriter_library() { return loaded().functions(); }

std::string xlsxwriter_load_error() { return loaded().error(); }

}  // namespace tarvelio
