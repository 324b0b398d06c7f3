// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an XLSX workbook back from disk for tests, independently of the library that wrote it:
// unzips the package and parses the sheet XML, shared strings, styles and merged ranges.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvelio::test {

struct XlsxFont {
  bool bold = false;
  double size = 0;    // points; 0 when the font gives none
  std::string color;  // as stored: "FFFFFFFF" (ARGB), "theme:1", or empty
};

struct XlsxFill {
  std::string pattern = "none";  // patternType: "none", "solid", "gray125" ...
  std::string fg_color;          // ARGB of the pattern colour, which a solid fill shows
};

enum class XlsxCellType { blank, number, text, boolean, error };

struct XlsxCell {
  XlsxCellType type = XlsxCellType::blank;
  std::string text;  // strings, and the stored value of every other type
  double number = 0;
  XlsxFont font;
  XlsxFill fill;
};

struct XlsxSheet {
  std::string name;
  std::map<std::string, XlsxCell> cells;   // by reference, "A1"; only cells present in the file
  std::vector<std::string> merged_ranges;  // "A1:E1", in file order

  // Null when the file holds no such cell.
  const XlsxCell* cell(const std::string& ref) const;
};

struct XlsxWorkbook {
  std::vector<XlsxSheet> sheets;  // in workbook order

  // Throws std::runtime_error when the file is not a readable workbook.
  static XlsxWorkbook read(const std::string& path);
};

}  // namespace tarvelio::test
