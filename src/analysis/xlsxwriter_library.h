// SPDX-License-Identifier: GPL-3.0-or-later
// libxlsxwriter, loaded the first time a workbook is written rather than when a program starts:
// with the zip and crypto libraries it pulls in, loading it took about 5 ms of the start of every
// command and of the window, though only the ten-thousand export writes a workbook.
#pragma once

#include <xlsxwriter.h>

#include <string>

namespace tarvelio {

// The libxlsxwriter functions this program calls, resolved from the loaded library.
struct XlsxWriterLibrary {
  decltype(&workbook_new) new_workbook;
  decltype(&lxw_workbook_free) free_workbook;
  decltype(&workbook_add_worksheet) add_worksheet;
  decltype(&workbook_add_format) add_format;
  decltype(&workbook_close) close_workbook;
  decltype(&format_set_bold) set_bold;
  decltype(&format_set_font_size) set_font_size;
  decltype(&format_set_font_color) set_font_color;
  decltype(&format_set_bg_color) set_bg_color;
  decltype(&format_set_pattern) set_pattern;
  decltype(&worksheet_merge_range) merge_range;
  decltype(&worksheet_write_string) write_string;
  decltype(&worksheet_write_number) write_number;
  decltype(&lxw_strerror) strerror;
};

// The library, loaded on the first call (from any thread) and kept until the process ends;
// nullptr when it cannot be loaded or lacks a function, and then xlsxwriter_load_error() says
// why.
const XlsxWriterLibrary* xlsxwriter_library();
std::string xlsxwriter_load_error();

}  // namespace tarvelio
