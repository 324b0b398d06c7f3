// SPDX-License-Identifier: GPL-3.0-or-later
// The draw history as a list players look things up in: one row per draw (期号, date, numbers in
// normal form, sequence number, ten-thousand group), a filter by issue range, date range and a
// number pattern, and the rows as tab-separated text and as CSV. The history window and the
// history command show the same rows.
#pragma once

#include "core/date.h"
#include "core/result.h"
#include "history/draw_record.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// The columns, in order, as the window's header, the report and the CSV name them.
inline constexpr std::array<std::string_view, 5> kDrawListingColumns = {
    "期号", "开奖日期", "开奖号码", "序列号", "万位队伍"};

// The same columns for a game, its group column named by its step ("千位队伍" for 排列5).
std::array<std::string_view, 5> draw_listing_columns(const Game& game);

// What a row shows where the codec cannot number a draw (a hand-edited value out of range).
inline constexpr std::string_view kNotNumbered = "—";

struct DrawRow {
  std::string issue;                   // as written
  std::string date;                    // YYYY-MM-DD
  std::string numbers;                 // "762913+11"
  std::optional<int> sequence_number;  // none when the codec cannot number the draw
  int group = 0;                       // of the sequence number, by the game's grouping
};

// The draws newest first (order_by_date_then_issue), in whatever order a file held them.
std::vector<DrawRecord> newest_first_copy(std::span<const DrawRecord> draws);

// One row per draw of `game`, in the draws' order: a digit game's numbers are its digits
// written together ("32233"), numbered by the game's rule.
std::vector<DrawRow> draw_rows(std::span<const DrawRecord> draws, const Game& game = kQxcGame);

// "1,234,567", or kNotNumbered.
std::string sequence_text(const DrawRow& row);
// "第124组", or kNotNumbered.
std::string group_text(const DrawRow& row);
// The row's cells as shown, in column order.
std::array<std::string, kDrawListingColumns.size()> row_cells(const DrawRow& row);

// A number pattern: each front position a digit or any digit, and the back number or any.
struct NumberPattern {
  std::array<std::optional<int>, 6> front{};  // none: any digit
  std::optional<int> back;                    // none: any back number

  bool matches(const DrawRecord& draw) const;
};

// How a pattern is written, for the window's field and the command's help.
inline constexpr std::string_view kNumberPatternHelp =
    "号码模式：前区从第1位起逐位写，? 或 * 表示该位任意数字，未写的位不限；后区号码写在 + "
    "之后，省略为不限。如 1?3???+12（第1位1、第3位3、后区12）、???5（第4位5）；也可像旧规则那样"
    "连写7位，如 1?3???2";

// Reads a pattern as kNumberPatternHelp describes it; full-width digits and signs count, white
// space is skipped. A failure says what does not read.
Result<NumberPattern> read_number_pattern(std::string_view text);

// The filter's fields as typed; an empty field sets no bound. Each has an initialiser, so that
// a designated initialiser may name only the fields it sets.
struct DrawFilterFields {
  std::string issue_from{};
  std::string issue_to{};
  std::string date_from{};
  std::string date_to{};
  std::string pattern{};
};

// Which draws a list shows: issues and dates within their bounds (both ends included) and
// numbers that fit the pattern.
class DrawFilter {
 public:
  // A failure names the field that does not read. Issues are 5 to 7 digits: YYNNN or YYYYNNN,
  // which name the same draw (issue_identity), so bounds and draws may be written either way.
  static Result<DrawFilter> read(const DrawFilterFields& fields);

  // A draw whose issue is not a whole number lies outside any issue bound.
  bool matches(const DrawRecord& draw) const;
  // Whether it lets every draw through.
  bool empty() const;

 private:
  std::optional<std::string> issue_from_;  // issue_identity of the bound
  std::optional<std::string> issue_to_;
  std::optional<Date> date_from_;
  std::optional<Date> date_to_;
  std::optional<NumberPattern> pattern_;
};

// The places of the draws the filter lets through, in order.
std::vector<std::size_t> matching_draws(std::span<const DrawRecord> draws,
                                        const DrawFilter& filter);

// "共435期，显示12期": how many draws there are and how many are shown.
std::string listing_count_line(std::size_t draws, std::size_t shown);

// The rows at `shown` as the window shows them, cells separated by tabs, each line ending in
// "\n": for the clipboard, so that a spreadsheet puts every cell in its own column. A cell that
// a spreadsheet would take for a formula is opened with an apostrophe, as in the CSV.
std::string tab_separated_rows(std::span<const DrawRow> rows, std::span<const std::size_t> shown);

// A field of a CSV record added to `out`: opened with an apostrophe where a spreadsheet would
// take it for a formula, and quoted where it holds a separator, a quote or a line end.
void append_csv_field(std::string& out, std::string_view field);

// The rows at `shown` as a CSV file: a header row of kDrawListingColumns, then one line per row.
// A field that a spreadsheet would take for a formula is opened with an apostrophe; the
// program's import reads the file back as the draws it lists.
std::string draw_listing_csv(std::span<const DrawRow> rows, std::span<const std::size_t> shown,
                             const Game& game = kQxcGame);

// The CSV of the draws that the filter fields let through, newest first, as the window exports
// the list; a failure names the field that does not read.
Result<std::string> draw_history_csv(std::span<const DrawRecord> draws,
                                     const DrawFilterFields& fields, const Game& game = kQxcGame);

}  // namespace tarvelio
