// SPDX-License-Identifier: GPL-3.0-or-later
// The 走势图 (trend chart) of results sites: one row per draw, oldest first, and for each position
// (six front positions with the digits 0-9, the back with the numbers 0-14) one column per number,
// holding the drawn number or, in every other cell, its running 遗漏. Over a window (the newest N
// draws, the draws of a range of dates, or all) it adds per column the figures results sites
// print under the rows:
// 出现次数, 最大遗漏, 平均遗漏, 当前遗漏 and 最大连出, each beside its value under independent,
// uniform draws whose back number follows the rules of each draw's date (core/rule_era.h: 0-9
// before 2020-10-13, 0-14 from then on); and per draw the sum (和值) and the odd/even, big/small
// and 012路 ratios of the six front digits, the window's shares of each beside the expected ones.
//
// Every 遗漏 is counted as results sites count it: back through every draw given, whatever the
// window, so the window's first rows carry the gaps of the draws before them. A window that ends
// before the newest draw is read as if the history ended with it. Over a window:
// - 遗漏 of a cell: the draws since the number was last drawn at that position, this one included
//   (0 where it is drawn); the row's number in the table, counted from 1, where it has not been
//   drawn before. Every draw counts, also an earlier-rule draw in which a back number 10-14 could
//   not be drawn (as PositionStats::gap counts).
// - 当前遗漏: the 遗漏 of the newest draw (PositionStats::gap); all the draws if never drawn.
// - 最大遗漏: the longest run of misses that ends in the window, counted whole where it began
//   before it: the largest 遗漏 of the window's rows. The run still open at the newest draw ends
//   in the window; a run whose last miss is the draw before the window's first, that one drawn,
//   ended before it.
// - 出现次数 and 最大连出 (the longest run of consecutive draws with the number, 0 if never drawn):
//   within the window alone.
// - 平均遗漏: (draws - count) / (count + 1) over the window, the mean length of the count + 1 runs
//   of misses that its appearances split the window into, empty runs (between back-to-back
//   appearances, or at either end) included.
// The expected values are exact for the draws and their eras:
// - the count, by summing each window draw's chance;
// - the current gap, Σ_k P(gap ≥ k) over the whole history, P(gap ≥ k) being the product of the
//   miss chances of the k newest draws (its chance: that product for the gap seen);
// - the mean gap, from E[1/(C+1)] = ∫₀¹ E[x^C] dx, in closed form where one chance holds for all
//   the window's draws and by Simpson's rule (relative error below 1e-9) where the eras give two;
// - the longest run, from the exact distribution of the longest run among Bernoulli trials with
//   each draw's chance (one pass over the draws per run length);
// - the longest gap, which depends on the run of misses open at the window's entry (its length
//   distributed by the miss chances of the draws before the window): numbering the draws from the
//   newest, 1 .. all, a run of misses ends in a window of n draws when its newest miss is one of
//   1 .. n, so for m ≤ n P(longest gap ≥ m) is the chance of m misses in a row among the draws
//   1 .. min(n + m - 1, all), the longest run's pass read later; for m > n the run can only be
//   the one after the window's oldest hit h (h = 0 where the window has none), carried on into
//   the draws before the window: Σ_{h<n} P(h is the window's oldest hit) · the product of the
//   miss chances of draws n + 1 .. h + m.
// Both longest figures sum P(≥ m) for m = 1, 2, ... until it is below 1e-10; a window's longest
// gap past its length stops once all later m together add less than 1e-13.
#pragma once

#include "analysis/position_stats.h"
#include "core/ticket.h"
#include "history/draw_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio {

inline constexpr int kTrendPositions = kFrontDigitCount + 1;  // the back is the last position
inline constexpr int kTrendFrontColumns = kFrontDigitCount * 10;
inline constexpr int kTrendColumns = kTrendFrontColumns + kBackNumberCount;  // 75

// A column of the table: its position (0-5 front, 6 the back) and its number.
struct TrendColumn {
  int position;
  int number;
};

constexpr TrendColumn trend_column(int column) {
  return column < kTrendFrontColumns ? TrendColumn{column / 10, column % 10}
                                     : TrendColumn{kFrontDigitCount, column - kTrendFrontColumns};
}

constexpr int trend_column_index(int position, int number) {
  return position < kFrontDigitCount ? position * 10 + number : kTrendFrontColumns + number;
}

// The draws a window covers: the newest `draws` of them (all when there are fewer), those dated
// `from` to `to` (both days included; a missing end is the oldest or the newest draw), or all of
// them. A window that ends before the newest draw is read as if the history ended there: its
// 当前遗漏 is that of its own newest draw.
struct TrendPeriod {
  enum class Kind { all, last, dates };
  Kind kind = Kind::all;
  std::int64_t draws = 0;  // last: at least 1
  std::optional<Date> from{};
  std::optional<Date> to{};

  static TrendPeriod all() { return {}; }
  static TrendPeriod last(std::int64_t draws) { return {Kind::last, draws, {}, {}}; }
  static TrendPeriod dates(std::optional<Date> from, std::optional<Date> to) {
    return {Kind::dates, 0, from, to};
  }
  friend bool operator==(const TrendPeriod&, const TrendPeriod&) = default;
};

// The choices offered besides a number of draws or dates of one's own: the newest 30, 50, 100.
inline constexpr std::array<std::int64_t, 3> kTrendPresetDraws = {30, 50, 100};

// The figures under each column, in the order results sites print them.
enum class TrendFigure { count, longest_gap, mean_gap, current_gap, longest_run };
inline constexpr int kTrendFigureCount = 5;

// One figure of one column over a window, beside its expected value. `chance` is the chance that
// independent draws give one at least as far out (the count's two-sided, a gap's or a run's of at
// least that length); the mean gap, which follows from the count, has none and keeps 1.
struct TrendValue {
  double value = 0;
  double expected = 0;
  double chance = 1;
};

using TrendColumnFigures = std::array<TrendValue, kTrendFigureCount>;

// The marks of one figure over a window's columns: a cell is marked only when its chance is below
// kUnusualChance; `expected` is how many marks independent draws would give, the sum over the
// columns of the chance of a mark (at most cells · kUnusualChance, less where few values are
// possible). The mean gap is never marked.
struct TrendMarks {
  int cells = 0;
  int marked = 0;
  double expected = 0;
};

// The front digits of one draw.
struct DrawShape {
  int sum = 0;                      // 和值
  int odd = 0;                      // odd digits (1, 3, 5, 7, 9)
  int big = 0;                      // big digits (5-9)
  std::array<int, 3> remainders{};  // digits by their remainder mod 3 (0路 0369, 1路 147, 2路 258)
};

// A ratio as results sites write it: the first two parts ("4:2") or all three ("2:2:2").
std::string ratio_text(const std::array<int, 3>& parts, bool three_parts);

// A ratio ("4:2", "2:2:2") and how many of the window's draws show it, beside its expected share.
struct ShapeShare {
  std::string ratio;
  std::int64_t draws = 0;
  double expected_share = 0;
};

// The sum of six independent uniform digits: its mean 27, its standard deviation √49.5 and the band
// of two deviations around the mean, with the chance that a sum falls inside it.
struct SumBand {
  double mean = 0;
  double deviation = 0;
  double low = 0;
  double high = 0;
  double inside_chance = 0;
};

struct TrendWindow {
  TrendPeriod period;
  std::int64_t first_row = 0;  // the window is the table's rows first_row .. end_row - 1
  std::int64_t end_row = 0;
  std::int64_t draws = 0;
  PositionStats stats;  // counts and current gaps with their chances, sums and spans
  std::array<TrendColumnFigures, kTrendColumns> columns{};
  std::array<TrendMarks, kTrendFigureCount> marks{};
  std::vector<ShapeShare> odd_even;    // odd:even, 6:0 down to 0:6
  std::vector<ShapeShare> big_small;   // big:small, 6:0 down to 0:6
  std::vector<ShapeShare> remainders;  // 0路:1路:2路, all 28, the most likely first
  std::int64_t shaped_draws = 0;       // draws with six front digits 0-9: those of the ratios
  std::int64_t sums_in_band = 0;       // of them, with a sum inside SumBand's band
};

// What independent, uniform draws give for one cell's 遗漏, counted back as far as the table
// goes: its mean, and the chance of one at least as long as the cell's (1 where drawn).
struct CellExpectation {
  double mean_gap = 0;
  double gap_chance = 1;
  double draw_chance = 0;  // that its number is drawn in this row
};

struct TrendTable {
  struct Row {
    std::array<std::int8_t, kTrendPositions> numbers;  // -1 where out of range
    bool earlier_rules;                                // drawn before 2020-10-13
  };

  std::vector<Row> rows;  // oldest first
  // Per column, the rows where its number is drawn, ascending.
  std::array<std::vector<std::int32_t>, kTrendColumns> drawn_rows{};
  // Where the rows change from one era to the other: the first row of each stretch of one era.
  std::vector<std::int64_t> era_starts;
  SumBand sum_band;

  std::int64_t row_count() const { return static_cast<std::int64_t>(rows.size()); }
  bool drawn(std::int64_t row, int column) const;
  // Whether the row's draw can have the column's number: not a back number 10-14 before the
  // rules of today.
  bool possible(std::int64_t row, int column) const;
  // The cell's 遗漏 over every row up to it (0 where drawn, row + 1 where not drawn before), the
  // same in every window.
  std::int64_t gap(std::int64_t row, int column) const;
  CellExpectation expectation(std::int64_t row, int column) const;
  // The row's front digits, unless one is out of range.
  std::optional<DrawShape> shape(std::int64_t row) const;
};

// The cells of `draws` (newest first, as the program holds them), in one pass over them; a
// window's figures come from trend_window. Once `stop` is requested, it throws Stopped.
TrendTable trend_table(const std::vector<DrawRecord>& draws, std::stop_token stop = {});

// The rows a span covers, first_row .. end_row - 1 (none where no draw is dated in its range),
// of the table made of `draws`.
struct TrendRows {
  std::int64_t first_row = 0;
  std::int64_t end_row = 0;
};
TrendRows trend_rows(const TrendTable& table, std::span<const DrawRecord> draws,
                     const TrendPeriod& period);

// The figures of one window of the table made of `draws`, with their expectations over the
// draws up to the window's newest. The work grows with those draws; it throws Stopped once
// `stop` is requested.
TrendWindow trend_window(const TrendTable& table, std::span<const DrawRecord> draws,
                         const TrendPeriod& period, std::stop_token stop = {});

}  // namespace tarvelio
