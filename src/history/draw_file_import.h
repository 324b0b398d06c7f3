// SPDX-License-Identifier: GPL-3.0-or-later
// Draws from a file the user hands in, whatever its kind, told by its content: a saved copy of
// the draw source (history lines), a CSV or TSV export of a results site or spreadsheet, text
// copied from a results page, or an .xlsx workbook. Unlike a download, what is imported is
// checked: draws that break their era's rules and lines that look like draws but do not read are
// left out and reported by line number.
#pragma once

#include "core/result.h"
#include "history/draw_record.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// Lines left out of an import: the first few numbers and how many in all.
struct SkippedLines {
  static constexpr std::size_t kListed = 5;

  std::vector<std::size_t> first;  // line numbers (rows of a workbook), from 1, ascending
  std::size_t count = 0;

  void add(std::size_t line);
};

struct ImportedDraws {
  std::vector<DrawRecord> draws;  // newest first, ordered as a download orders them
  SkippedLines unreadable;        // lines that look like a draw but do not read
  SkippedLines against_rules;     // draws whose numbers break the rules of their date's era
};

// The draws of a file's bytes. A failure when a text file is not UTF-8, a workbook does not
// read, or (in history lines) an issue is not a whole number. A file without a draw is no
// failure here: the caller decides, and the skipped lines say why.
Result<ImportedDraws> read_draw_file(std::string_view bytes);

// One line for each kind of skipped line, none when nothing was skipped:
// "跳过3行无法识别的数据：第2行、第7行、第9行".
std::vector<std::string> skipped_lines_report(const ImportedDraws& imported);

}  // namespace tarvelio
