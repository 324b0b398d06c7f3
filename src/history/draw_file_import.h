// SPDX-License-Identifier: GPL-3.0-or-later
// Draws from a file the user hands in, whatever its kind, told by its content: a saved copy of
// the draw source (history lines), a CSV or TSV export of a results site or spreadsheet, text
// copied from a results page, or an .xlsx workbook. Unlike a download, what is imported is
// checked: draws that break their era's rules and lines that look like draws but do not read are
// left out and reported by line number.
#pragma once

#include "core/date.h"
#include "core/result.h"
#include "history/draw_record.h"

#include <cstddef>
#include <optional>
#include <stop_token>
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

// "第2行、第7行、第9行", followed by "等" when more were skipped than listed.
std::string listed_lines(const SkippedLines& lines);

struct ImportedDraws {
  std::vector<DrawRecord> draws;  // newest first (order_by_date_then_issue), each issue once
  SkippedLines unreadable;        // lines that look like a draw but do not read
  SkippedLines against_rules;     // draws whose numbers break the game's rules (of their era)
  SkippedLines bad_issue;         // issues that are not 5 to 7 digits (is_plausible_issue)
  SkippedLines future_date;       // draws dated after the latest date a draw can have
  // Set when one issue stands for two different draws: which ones. Nothing may then be
  // imported, since either could be the wrong one; `draws` is empty.
  std::optional<std::string> conflict;
  // Set when the file reads badly as the game's but well as another's: that game's name
  // ("排列5"; "排列3或福彩3D" when the file cannot tell them apart).
  std::optional<std::string> other_game;
};

// The latest date a draw read today can have: tomorrow, local time (a file made in another time
// zone may be a day ahead).
Date latest_draw_date();

// The draws of `game` in a file's bytes; a draw is the issue, the date and the game's numbers,
// then anything. A failure when a text file is not UTF-8 or a workbook does not
// read. A file without a draw is no failure here: the caller decides, and the skipped lines say
// why. Time and memory grow with the file's bytes (a workbook's unpacked ones) and no faster:
// a line, field or cell longer than any draw is not read as one. Throws Stopped
// (core/stop_check.h) once `stop` is requested.
Result<ImportedDraws> read_draw_file(std::string_view bytes,
                                     const Date& latest_date = latest_draw_date(),
                                     std::stop_token stop = {}, const Game& game = kQxcGame);

// One line for each kind of skipped line, none when nothing was skipped:
// "跳过3行无法识别的数据：第2行、第7行、第9行".
std::vector<std::string> skipped_lines_report(const ImportedDraws& imported);

}  // namespace tarvelio
