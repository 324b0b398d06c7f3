// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/trend_table.h"

#include "core/rule_era.h"
#include "core/stop_check.h"
#include "support/random_draws.h"
#include "support/real_draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

constexpr Date kToday{2021, 3, 2};
constexpr Date kEarlier{2019, 3, 2};

// Draws given oldest first, as a trend is read, returned newest first, as the program holds
// them; every position but the first and the back repeats the draw's row modulo 10.
std::vector<DrawRecord> history(const std::vector<int>& first_digits, const std::vector<int>& backs,
                                const std::vector<Date>& dates = {}) {
  std::vector<DrawRecord> draws;
  for (std::size_t row = 0; row < first_digits.size(); ++row) {
    DrawRecord draw;
    draw.issue = std::to_string(21001 + row);
    draw.date = dates.empty() ? kToday : dates[row];
    const auto other = static_cast<std::int64_t>(row % 10);
    draw.front_numbers = {first_digits[row], other, other, other, other, other};
    draw.back_number = backs[row];
    draws.push_back(draw);
  }
  std::reverse(draws.begin(), draws.end());
  return draws;
}

double figure(const TrendWindow& window, int column, TrendFigure which) {
  return window.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(which)].value;
}

const TrendValue& value(const TrendWindow& window, int column, TrendFigure which) {
  return window.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(which)];
}

// The cells of a column over the window's rows.
std::vector<std::int64_t> column_gaps(const TrendTable& table, int column,
                                      const TrendWindow& window) {
  std::vector<std::int64_t> gaps;
  for (std::int64_t row = window.first_row; row < table.row_count(); ++row) {
    gaps.push_back(table.gap(row, column));
  }
  return gaps;
}

// Ten draws worked out by hand. First position, oldest first: 3 3 5 3 1 1 1 3 0 3; back:
// 14 14 14 2 0 14 7 7 7 7.
class HandMadeTrend : public ::testing::Test {
 protected:
  const std::vector<DrawRecord> draws =
      history({3, 3, 5, 3, 1, 1, 1, 3, 0, 3}, {14, 14, 14, 2, 0, 14, 7, 7, 7, 7});
  const TrendTable table = trend_table(draws);
  const TrendWindow all = trend_window(table, draws, TrendPeriod::all());
};

TEST_F(HandMadeTrend, CellsHoldTheDrawnNumberOrTheirRunningGap) {
  ASSERT_EQ(table.row_count(), 10);
  EXPECT_EQ(all.draws, 10);
  EXPECT_EQ(all.first_row, 0);
  EXPECT_TRUE(table.drawn(0, trend_column_index(0, 3)));
  EXPECT_FALSE(table.drawn(2, trend_column_index(0, 3)));
  EXPECT_TRUE(table.drawn(2, trend_column_index(0, 5)));
  EXPECT_TRUE(table.drawn(9, trend_column_index(kFrontDigitCount, 7)));
  // 0 where drawn; in the oldest draw a number not drawn has missed once.
  EXPECT_EQ(column_gaps(table, trend_column_index(0, 3), all),
            (std::vector<std::int64_t>{0, 0, 1, 0, 1, 2, 3, 0, 1, 0}));
  EXPECT_EQ(column_gaps(table, trend_column_index(0, 9), all),
            (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(column_gaps(table, trend_column_index(kFrontDigitCount, 14), all),
            (std::vector<std::int64_t>{0, 0, 0, 1, 2, 0, 1, 2, 3, 4}));
  // Fewer than 30 draws: every window is all of them.
  for (const std::int64_t newest : kTrendPresetDraws) {
    EXPECT_EQ(trend_window(table, draws, TrendPeriod::last(newest)).draws, 10);
  }
}

TEST_F(HandMadeTrend, FiguresPerColumnAsWorkedOutByHand) {
  struct Case {
    const char* name;
    int position;
    int number;
    double count, longest_gap, mean_gap, current_gap, longest_run;
  };
  const Case cases[] = {
      // Drawn in rows 0 1 3 7 9: runs of misses 0 0 1 3 1 0.
      {"first 3", 0, 3, 5, 3, 5.0 / 6, 0, 2},
      // Rows 4 5 6: runs 4 0 0 3.
      {"first 1", 0, 1, 3, 4, 7.0 / 4, 3, 3},
      {"first 5", 0, 5, 1, 7, 9.0 / 2, 7, 1},
      {"first 0", 0, 0, 1, 8, 9.0 / 2, 1, 1},
      {"first 9, never", 0, 9, 0, 10, 10, 10, 0},
      // Rows 0 1 2 5: runs 0 0 0 2 4.
      {"back 14", kFrontDigitCount, 14, 4, 4, 6.0 / 5, 4, 3},
      {"back 7", kFrontDigitCount, 7, 4, 6, 6.0 / 5, 0, 4},
      {"back 2", kFrontDigitCount, 2, 1, 6, 9.0 / 2, 6, 1},
      // The other positions hold the row: every digit once.
      {"second 4", 1, 4, 1, 5, 9.0 / 2, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int column = trend_column_index(c.position, c.number);
    EXPECT_EQ(figure(all, column, TrendFigure::count), c.count);
    EXPECT_EQ(figure(all, column, TrendFigure::longest_gap), c.longest_gap);
    EXPECT_DOUBLE_EQ(figure(all, column, TrendFigure::mean_gap), c.mean_gap);
    EXPECT_EQ(figure(all, column, TrendFigure::current_gap), c.current_gap);
    EXPECT_EQ(figure(all, column, TrendFigure::longest_run), c.longest_run);
    // The counts and current gaps are those of the position statistics.
    const TrendColumn where = trend_column(column);
    const ValueStats& stats = where.position < kFrontDigitCount
                                  ? all.stats.front[static_cast<std::size_t>(where.position)]
                                                   [static_cast<std::size_t>(where.number)]
                                  : all.stats.back[static_cast<std::size_t>(where.number)];
    EXPECT_EQ(stats.count, c.count);
    EXPECT_EQ(stats.gap, c.current_gap);
    // The largest gap of the column is its longest gap.
    const std::vector<std::int64_t> gaps = column_gaps(table, column, all);
    EXPECT_EQ(*std::max_element(gaps.begin(), gaps.end()), c.longest_gap);
  }
}

TEST(TrendTable, AWindowCarriesItsGapsOverFromTheDrawsBeforeIt) {
  // 35 draws: the first position has 7 in the three oldest, 8 in the next two, then 2 and 1 by
  // turns (2 in the odd rows) in the 30 newest, which are the last-30 window.
  std::vector<int> first = {7, 7, 7, 8, 8};
  std::vector<int> backs(35, 0);
  for (int row = 5; row < 35; ++row) first.push_back(row % 2 == 0 ? 1 : 2);
  const std::vector<DrawRecord> draws = history(first, backs);
  const TrendTable table = trend_table(draws);
  const TrendWindow last_30 = trend_window(table, draws, TrendPeriod::last(30));
  const TrendWindow all = trend_window(table, draws, TrendPeriod::all());
  EXPECT_EQ(last_30.draws, 30);
  EXPECT_EQ(last_30.first_row, 5);
  EXPECT_EQ(trend_window(table, draws, TrendPeriod::last(50)).draws, 35);
  EXPECT_EQ(trend_window(table, draws, TrendPeriod::last(100)).first_row, 0);

  struct Case {
    const char* name;
    int number;
    double count, longest_gap, mean_gap, current_gap, longest_run;
    std::vector<std::int64_t> first_gaps;  // of the window's three oldest rows
  };
  const Case cases[] = {
      // Last drawn at row 2: the window's cells go on from 3 to 32.
      {"7, drawn only before", 7, 0, 32, 30, 32, 0, {3, 4, 5}},
      // Rows 6, 8, ...: the run of rows 0-5 ends in the window's first row, all 6 of it.
      {"1", 1, 15, 6, 15.0 / 16, 0, 1, {6, 0, 1}},
      // Rows 5, 7, ...: the run of rows 0-4 ended just before the window, whose first row has 2.
      {"2", 2, 15, 1, 15.0 / 16, 1, 1, {0, 1, 0}},
      // Never drawn: as many draws as the table has rows.
      {"9, never", 9, 0, 35, 30, 35, 0, {6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int column = trend_column_index(0, c.number);
    EXPECT_EQ(figure(last_30, column, TrendFigure::count), c.count);
    EXPECT_EQ(figure(last_30, column, TrendFigure::longest_gap), c.longest_gap);
    EXPECT_DOUBLE_EQ(figure(last_30, column, TrendFigure::mean_gap), c.mean_gap);
    EXPECT_EQ(figure(last_30, column, TrendFigure::current_gap), c.current_gap);
    EXPECT_EQ(figure(last_30, column, TrendFigure::longest_run), c.longest_run);
    const std::vector<std::int64_t> gaps = column_gaps(table, column, last_30);
    EXPECT_EQ(std::vector<std::int64_t>(gaps.begin(), gaps.begin() + 3), c.first_gaps);
    EXPECT_EQ(*std::max_element(gaps.begin(), gaps.end()), c.longest_gap);
    // The position statistics over the window count the same gap.
    EXPECT_EQ(last_30.stats.front[0][static_cast<std::size_t>(c.number)].gap, c.current_gap);
  }
  // A cell is the same in every window.
  const int seven = trend_column_index(0, 7);
  EXPECT_EQ(table.gap(10, seven), 8);
  EXPECT_EQ(figure(all, seven, TrendFigure::longest_gap), 32);
  EXPECT_EQ(figure(all, seven, TrendFigure::current_gap), 32);
  // The current gap's expectation is the whole history's in every window; the counts' are the
  // window's.
  EXPECT_DOUBLE_EQ(value(last_30, seven, TrendFigure::current_gap).expected,
                   value(all, seven, TrendFigure::current_gap).expected);
  EXPECT_NEAR(value(last_30, seven, TrendFigure::count).expected, 3, 1e-12);
}

// The five figures of one column for one pattern of hits, oldest first, read plainly.
struct PlainFigures {
  int count = 0, longest_gap = 0, current_gap = 0, longest_run = 0;
  double mean_gap = 0;
};

PlainFigures plain_figures(const std::vector<bool>& hits) {
  PlainFigures f;
  int gap = 0;
  int run = 0;
  for (const bool hit : hits) {
    gap = hit ? 0 : gap + 1;
    run = hit ? run + 1 : 0;
    f.count += hit;
    f.longest_gap = std::max(f.longest_gap, gap);
    f.longest_run = std::max(f.longest_run, run);
  }
  f.current_gap = gap;
  f.mean_gap = static_cast<double>(static_cast<int>(hits.size()) - f.count) / (f.count + 1);
  return f;
}

// Every pattern of hits and misses of one column over `chances` (each draw's chance, oldest
// first) with its probability: the figures' expectations, distributions and the chance of a mark.
struct Enumerated {
  double count = 0, longest_gap = 0, mean_gap = 0, current_gap = 0, longest_run = 0;
  std::map<int, double> counts, longest_gaps, current_gaps, longest_runs;  // value -> probability
};

Enumerated enumerate(const std::vector<double>& chances) {
  Enumerated e;
  const std::size_t n = chances.size();
  for (std::uint32_t pattern = 0; pattern < (1u << n); ++pattern) {
    std::vector<bool> hits(n);
    double p = 1;
    for (std::size_t t = 0; t < n; ++t) {
      hits[t] = (pattern >> t) & 1u;
      p *= hits[t] ? chances[t] : 1 - chances[t];
    }
    if (p == 0) continue;
    const PlainFigures f = plain_figures(hits);
    e.count += p * f.count;
    e.longest_gap += p * f.longest_gap;
    e.mean_gap += p * f.mean_gap;
    e.current_gap += p * f.current_gap;
    e.longest_run += p * f.longest_run;
    e.counts[f.count] += p;
    e.longest_gaps[f.longest_gap] += p;
    e.current_gaps[f.current_gap] += p;
    e.longest_runs[f.longest_run] += p;
  }
  return e;
}

double at_least(const std::map<int, double>& distribution, int value) {
  double sum = 0;
  for (const auto& [v, p] : distribution) sum += v >= value ? p : 0;
  return sum;
}

double at_most(const std::map<int, double>& distribution, int value) {
  double sum = 0;
  for (const auto& [v, p] : distribution) sum += v <= value ? p : 0;
  return sum;
}

// The chance of a mark for a figure marked when P(at least the value) is below 5 %.
double long_mark_chance(const std::map<int, double>& distribution) {
  double sum = 0;
  for (const auto& [v, p] : distribution) sum += at_least(distribution, v) < kUnusualChance ? p : 0;
  return sum;
}

// ... and for a count, marked by twice its tail on its side of the expectation.
double count_chance(const std::map<int, double>& distribution, int count, double expected) {
  const double tail = count < expected   ? at_most(distribution, count)
                      : count > expected ? at_least(distribution, count)
                                         : 0.5;
  return std::min(1.0, 2 * tail);
}

double count_mark_chance(const std::map<int, double>& distribution, double expected) {
  double sum = 0;
  for (const auto& [v, p] : distribution) {
    sum += count_chance(distribution, v, expected) < kUnusualChance ? p : 0;
  }
  return sum;
}

TEST(TrendTable, ExpectationsAndChancesEqualEveryPatternSummedAcrossTheRuleChange) {
  // 16 draws, oldest first: 9 under the earlier rules, then 7 under today's.
  std::vector<Date> dates;
  for (int row = 0; row < 16; ++row) dates.push_back(row < 9 ? kEarlier : kCurrentRulesStart);
  std::vector<int> first = {3, 3, 3, 3, 3, 3, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int> backs = {2, 4, 2, 4, 2, 4, 2, 4, 2, 12, 12, 12, 12, 5, 5, 12};
  const std::vector<DrawRecord> draws = history(first, backs, dates);
  const TrendTable table = trend_table(draws);
  const TrendWindow all = trend_window(table, draws, TrendPeriod::all());
  EXPECT_EQ(all.stats.earlier_rule_draws, 9);

  struct Case {
    const char* name;
    int position;
    int number;
    double earlier, today;  // the chance in a draw of either era
  };
  const Case cases[] = {
      {"first 3", 0, 3, 0.1, 0.1},
      {"first 0", 0, 0, 0.1, 0.1},
      {"back 2", kFrontDigitCount, 2, 0.1, 1.0 / 15},
      {"back 5", kFrontDigitCount, 5, 0.1, 1.0 / 15},
      {"back 12", kFrontDigitCount, 12, 0, 1.0 / 15},
  };
  double count_marks = 0, longest_gap_marks = 0, current_gap_marks = 0, longest_run_marks = 0;
  std::map<std::string, Enumerated> by_class;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> chances;
    for (int row = 0; row < 16; ++row) chances.push_back(row < 9 ? c.earlier : c.today);
    const Enumerated e = enumerate(chances);
    const int column = trend_column_index(c.position, c.number);
    EXPECT_NEAR(value(all, column, TrendFigure::count).expected, e.count, 1e-10);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_gap).expected, e.longest_gap, 1e-9);
    EXPECT_NEAR(value(all, column, TrendFigure::mean_gap).expected, e.mean_gap, 1e-9);
    EXPECT_NEAR(value(all, column, TrendFigure::current_gap).expected, e.current_gap, 1e-10);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_run).expected, e.longest_run, 1e-9);

    const auto observed = [&](TrendFigure which) {
      return static_cast<int>(figure(all, column, which));
    };
    EXPECT_NEAR(value(all, column, TrendFigure::count).chance,
                count_chance(e.counts, observed(TrendFigure::count), e.count), 1e-10);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_gap).chance,
                at_least(e.longest_gaps, observed(TrendFigure::longest_gap)), 1e-10);
    EXPECT_NEAR(value(all, column, TrendFigure::current_gap).chance,
                at_least(e.current_gaps, observed(TrendFigure::current_gap)), 1e-10);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_run).chance,
                at_least(e.longest_runs, observed(TrendFigure::longest_run)), 1e-10);
    EXPECT_EQ(value(all, column, TrendFigure::mean_gap).chance, 1);
  }
  // The expected number of marks: 60 columns like the first digits, 10 like back 2, 5 like 12.
  const std::pair<int, double> classes[] = {{60, 0.1}, {10, 0.1}, {5, 0}};
  for (std::size_t k = 0; k < 3; ++k) {
    std::vector<double> chances;
    for (int row = 0; row < 16; ++row) {
      chances.push_back(row < 9 ? classes[k].second : k == 0 ? 0.1 : 1.0 / 15);
    }
    const Enumerated e = enumerate(chances);
    const int columns = classes[k].first;
    count_marks += columns * count_mark_chance(e.counts, e.count);
    longest_gap_marks += columns * long_mark_chance(e.longest_gaps);
    current_gap_marks += columns * long_mark_chance(e.current_gaps);
    longest_run_marks += columns * long_mark_chance(e.longest_runs);
  }
  const auto marks = [&](TrendFigure which) { return all.marks[static_cast<std::size_t>(which)]; };
  EXPECT_NEAR(marks(TrendFigure::count).expected, count_marks, 1e-9);
  EXPECT_NEAR(marks(TrendFigure::longest_gap).expected, longest_gap_marks, 1e-9);
  EXPECT_NEAR(marks(TrendFigure::current_gap).expected, current_gap_marks, 1e-9);
  EXPECT_NEAR(marks(TrendFigure::longest_run).expected, longest_run_marks, 1e-9);
  EXPECT_GT(marks(TrendFigure::count).expected, 0);
  for (const TrendFigure which : {TrendFigure::count, TrendFigure::longest_gap,
                                  TrendFigure::current_gap, TrendFigure::longest_run}) {
    EXPECT_EQ(marks(which).cells, 75);
    EXPECT_LE(marks(which).expected, 75 * kUnusualChance);
  }
  EXPECT_EQ(marks(TrendFigure::mean_gap).cells, 0);
  // Seven 3s in a row at the first position, in sixteen draws: a long run, and a rare count.
  EXPECT_LT(value(all, trend_column_index(0, 3), TrendFigure::longest_run).chance, 1e-4);
  EXPECT_GE(marks(TrendFigure::longest_run).marked, 1);
}

TEST(TrendTable, BackNumbersTenToFourteenCannotBeDrawnBeforeTheRuleChange) {
  // Four earlier-rule draws, then three under today's rules.
  std::vector<Date> dates = {kEarlier,           kEarlier,           Date{2020, 10, 9},
                             Date{2020, 10, 11}, kCurrentRulesStart, Date{2020, 10, 15},
                             Date{2020, 10, 18}};
  const std::vector<DrawRecord> draws =
      history({1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 11, 12, 13}, dates);
  const TrendTable table = trend_table(draws);
  const TrendWindow all = trend_window(table, draws, TrendPeriod::all());
  const int twelve = trend_column_index(kFrontDigitCount, 12);
  const int three = trend_column_index(kFrontDigitCount, 3);
  EXPECT_FALSE(table.possible(3, twelve));
  EXPECT_TRUE(table.possible(4, twelve));
  EXPECT_TRUE(table.possible(3, three));
  EXPECT_TRUE(table.possible(0, trend_column_index(0, 9)));
  // Its gap counts every draw, as the position statistics' does.
  EXPECT_EQ(table.gap(4, twelve), 5);
  EXPECT_EQ(figure(all, twelve, TrendFigure::longest_gap), 5);
  EXPECT_EQ(all.stats.back[12].gap, 1);

  const double q = 14.0 / 15;
  EXPECT_NEAR(value(all, twelve, TrendFigure::count).expected, 3.0 / 15, 1e-12);
  EXPECT_NEAR(value(all, three, TrendFigure::count).expected, 0.4 + 3.0 / 15, 1e-12);
  // The current gap: the chance of missing the g newest draws, summed over g = 1..7.
  EXPECT_NEAR(value(all, twelve, TrendFigure::current_gap).expected, q + q * q + 5 * q * q * q,
              1e-12);
  // Missed by all seven when never drawn in the three that could.
  EXPECT_NEAR(value(all, twelve, TrendFigure::mean_gap).expected,
              8 * (1 - std::pow(q, 4)) / (4.0 / 15) - 1, 1e-12);

  // Over the earlier draws alone: never drawn, never marked.
  const std::vector<DrawRecord> earlier_draws =
      history({1, 2, 3, 4}, {0, 1, 2, 3}, {dates.begin(), dates.begin() + 4});
  const TrendTable earlier = trend_table(earlier_draws);
  const TrendWindow old = trend_window(earlier, earlier_draws, TrendPeriod::all());
  EXPECT_EQ(value(old, twelve, TrendFigure::count).expected, 0);
  EXPECT_EQ(value(old, twelve, TrendFigure::longest_gap).expected, 4);
  EXPECT_EQ(value(old, twelve, TrendFigure::mean_gap).expected, 4);
  EXPECT_EQ(value(old, twelve, TrendFigure::current_gap).expected, 4);
  EXPECT_EQ(value(old, twelve, TrendFigure::longest_run).expected, 0);
  EXPECT_EQ(value(old, twelve, TrendFigure::longest_gap).chance, 1);
  EXPECT_NEAR(value(old, three, TrendFigure::count).expected, 0.4, 1e-12);
}

// P(the longest run of events is at least m) by the plain dynamic programme: the probability of
// each run length at the end, one draw at a time.
double plain_longest_at_least(const std::vector<double>& event, std::size_t m) {
  std::vector<double> at(m, 0.0);
  at[0] = 1;
  for (const double e : event) {
    double all = 0;
    for (std::size_t r = m; r-- > 0;) {
      all += at[r];
      at[r] = r > 0 ? at[r - 1] * e : 0;
    }
    at[0] = all * (1 - e);
  }
  double short_of_m = 0;
  for (const double p : at) short_of_m += p;
  return 1 - short_of_m;
}

double plain_longest_expected(const std::vector<double>& event) {
  double sum = 0;
  for (std::size_t m = 1; m <= event.size(); ++m) {
    const double chance = plain_longest_at_least(event, m);
    sum += chance;
    if (chance < 1e-13) break;
  }
  return sum;
}

TEST(TrendTable, TheRealDrawsExpectationsEqualThePlainComputations) {
  const std::vector<DrawRecord> draws = test::real_draws_2019_2021();
  const TrendTable table = trend_table(draws);
  const TrendWindow all = trend_window(table, draws, TrendPeriod::all());
  ASSERT_EQ(all.draws, 435);
  EXPECT_EQ(all.stats.earlier_rule_draws, 250);
  EXPECT_EQ(figure(all, trend_column_index(kFrontDigitCount, 12), TrendFigure::count), 7);
  EXPECT_NEAR(value(all, trend_column_index(kFrontDigitCount, 12), TrendFigure::count).expected,
              185.0 / 15, 1e-9);

  for (const int number : {3, 12}) {
    SCOPED_TRACE(number);
    std::vector<double> hit;  // newest first
    for (const DrawRecord& draw : draws)
      hit.push_back(back_number_chance(rule_era(draw.date), number));
    std::vector<double> miss;
    for (const double p : hit) miss.push_back(1 - p);
    const int column = trend_column_index(kFrontDigitCount, number);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_gap).expected, plain_longest_expected(miss),
                1e-8);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_run).expected, plain_longest_expected(hit),
                1e-8);
    // The mean gap from the distribution of the count, one draw at a time.
    std::vector<double> count = {1.0};
    for (const double p : hit) {
      std::vector<double> next(count.size() + 1, 0.0);
      for (std::size_t k = 0; k < count.size(); ++k) {
        next[k] += count[k] * (1 - p);
        next[k + 1] += count[k] * p;
      }
      count = std::move(next);
    }
    double mean_gap = 0;
    for (std::size_t k = 0; k < count.size(); ++k) {
      mean_gap += count[k] * static_cast<double>(435 - k) / static_cast<double>(k + 1);
    }
    EXPECT_NEAR(value(all, column, TrendFigure::mean_gap).expected, mean_gap, 1e-9 * mean_gap);
  }
  // The newest 100 are all under today's rules: back 3 and 12 alike but for their gaps, which
  // reach back to draws where 12 could not be drawn.
  const TrendWindow last_100 = trend_window(table, draws, TrendPeriod::last(100));
  EXPECT_EQ(last_100.stats.earlier_rule_draws, 0);
  const int three = trend_column_index(kFrontDigitCount, 3);
  const int twelve = trend_column_index(kFrontDigitCount, 12);
  for (const TrendFigure which :
       {TrendFigure::count, TrendFigure::mean_gap, TrendFigure::longest_run}) {
    EXPECT_NEAR(value(last_100, three, which).expected, value(last_100, twelve, which).expected,
                1e-9);
  }
  for (const TrendFigure which : {TrendFigure::longest_gap, TrendFigure::current_gap}) {
    EXPECT_GT(value(last_100, twelve, which).expected, value(last_100, three, which).expected);
  }
}

// P(the longest run of misses that ends in the newest `window` draws is at least m, counted whole
// where it began before them), by the plain dynamic programme over the draws oldest first: the
// run length so far, held at m - 1 before the window, and the chance that a miss in the window
// has made it m.
double plain_carried_at_least(const std::vector<double>& miss, std::size_t window, std::size_t m) {
  if (m == 0) return 1;
  const std::size_t first = miss.size() - window;
  std::vector<double> at(m, 0.0);
  at[0] = 1;
  double reached = 0;
  for (std::size_t i = 0; i < miss.size(); ++i) {
    std::vector<double> next(m, 0.0);
    for (std::size_t r = 0; r < m; ++r) {
      next[0] += at[r] * (1 - miss[i]);
      if (r + 1 < m) {
        next[r + 1] += at[r] * miss[i];
      } else if (i >= first) {
        reached += at[r] * miss[i];
      } else {
        next[r] += at[r] * miss[i];
      }
    }
    at = std::move(next);
  }
  return reached;
}

// Every figure of a short window that reaches back before it, against the plain computations: the
// cells and figures read off the hits, the current gap's distribution, the longest gap's.
void expect_carried_gaps(const std::vector<DrawRecord>& draws, TrendPeriod period,
                         const std::vector<int>& columns) {
  const TrendTable table = trend_table(draws);
  const TrendWindow window = trend_window(table, draws, period);
  ASSERT_LT(window.draws, table.row_count());
  const auto first = static_cast<std::size_t>(window.first_row);
  for (const int column : columns) {
    SCOPED_TRACE(column);
    const TrendColumn c = trend_column(column);
    std::vector<double> miss;  // oldest first, as the rows
    std::vector<bool> hits;
    for (auto draw = draws.rbegin(); draw != draws.rend(); ++draw) {
      const double hit =
          c.position < kFrontDigitCount ? 0.1 : back_number_chance(rule_era(draw->date), c.number);
      miss.push_back(1 - hit);
      hits.push_back((c.position < kFrontDigitCount
                          ? draw->front_numbers[static_cast<std::size_t>(c.position)]
                          : draw->back_number) == c.number);
    }
    // The running gap through every row, its largest in the window and its last.
    std::int64_t gap = 0;
    std::int64_t longest = 0;
    for (std::size_t row = 0; row < hits.size(); ++row) {
      gap = hits[row] ? 0 : gap + 1;
      EXPECT_EQ(table.gap(static_cast<std::int64_t>(row), column), gap);
      if (row >= first) longest = std::max(longest, gap);
    }
    EXPECT_EQ(figure(window, column, TrendFigure::longest_gap), longest);
    EXPECT_EQ(figure(window, column, TrendFigure::current_gap), gap);

    // The current gap: P(gap >= k) is the chance of missing the k newest draws.
    double missed = 1;
    double current_expected = 0;
    double current_chance = 1;
    for (std::size_t k = 1; k <= miss.size(); ++k) {
      missed *= miss[miss.size() - k];
      current_expected += missed;
      if (static_cast<std::int64_t>(k) == gap) current_chance = missed;
    }
    EXPECT_NEAR(value(window, column, TrendFigure::current_gap).expected, current_expected, 1e-9);
    EXPECT_NEAR(value(window, column, TrendFigure::current_gap).chance, current_chance, 1e-12);

    double longest_expected = 0;
    for (std::size_t m = 1; m <= miss.size(); ++m) {
      const double chance = plain_carried_at_least(miss, static_cast<std::size_t>(window.draws), m);
      longest_expected += chance;
      if (chance < 1e-14) break;
    }
    EXPECT_NEAR(value(window, column, TrendFigure::longest_gap).expected, longest_expected, 1e-8);
    EXPECT_NEAR(value(window, column, TrendFigure::longest_gap).chance,
                plain_carried_at_least(miss, static_cast<std::size_t>(window.draws),
                                       static_cast<std::size_t>(longest)),
                1e-10);
  }
}

TEST(TrendTable, AShortWindowsGapsReachBackAcrossTheRuleChange) {
  // 45 random draws, oldest first 20 under the earlier rules and 25 under today's: the last-30
  // window holds 5 earlier-rule draws, the 15 before it are all earlier-rule ones.
  std::vector<DrawRecord> draws = test::uniform_random_draws(45, 5, 30000);
  for (std::size_t i = 25; i < draws.size(); ++i) {
    draws[i].date = kEarlier;
    draws[i].back_number %= 10;
  }
  const std::vector<int> columns = {trend_column_index(0, 2),
                                    trend_column_index(3, 8),
                                    trend_column_index(kFrontDigitCount, 4),
                                    trend_column_index(kFrontDigitCount, 9),
                                    trend_column_index(kFrontDigitCount, 11),
                                    trend_column_index(kFrontDigitCount, 14)};
  expect_carried_gaps(draws, TrendPeriod::last(30), columns);
  // A number drawn in no draw before today's rules: its gap may cover them all.
  for (DrawRecord& draw : draws) {
    if (draw.front_numbers[1] == 6) draw.front_numbers[1] = 7;
  }
  expect_carried_gaps(draws, TrendPeriod::last(30), {trend_column_index(1, 6)});
}

TEST(TrendTable, TheRealDrawsGapsOverTheNewestDrawsReachBackBeforeThem) {
  const std::vector<DrawRecord> draws = test::real_draws_2019_2021();
  const TrendTable table = trend_table(draws);
  // Back 1 was last drawn 57 draws ago, the fourth position's 5 51 draws ago.
  const int back_one = trend_column_index(kFrontDigitCount, 1);
  const int fourth_five = trend_column_index(3, 5);
  const TrendWindow last_30 = trend_window(table, draws, TrendPeriod::last(30));
  EXPECT_EQ(figure(last_30, back_one, TrendFigure::current_gap), 57);
  EXPECT_EQ(figure(last_30, fourth_five, TrendFigure::current_gap), 51);
  EXPECT_GE(figure(last_30, back_one, TrendFigure::longest_gap), 57);
  EXPECT_NEAR(value(last_30, back_one, TrendFigure::current_gap).chance, std::pow(14.0 / 15, 57),
              1e-15);
  expect_carried_gaps(draws, TrendPeriod::last(30),
                      {fourth_five, back_one, trend_column_index(kFrontDigitCount, 12)});
}

TEST(TrendTable, LongStretchesOfOneEraGiveThePlainExpectations) {
  // 1,500 draws: 1,000 under the earlier rules, then 500 under today's. Within each stretch the
  // chance of no long run soon falls by a steady factor, and the computation jumps ahead.
  std::vector<DrawRecord> draws = test::uniform_random_draws(1'500, 21, 40000);
  for (std::size_t i = 500; i < draws.size(); ++i) {
    draws[i].date = kEarlier;
    draws[i].back_number %= 10;
  }
  const TrendTable table = trend_table(draws);
  const TrendWindow all = trend_window(table, draws, TrendPeriod::all());
  for (const int column : {trend_column_index(2, 4), trend_column_index(kFrontDigitCount, 3)}) {
    SCOPED_TRACE(column);
    const TrendColumn c = trend_column(column);
    std::vector<double> hit;  // newest first
    for (const DrawRecord& draw : draws) {
      hit.push_back(
          c.position < kFrontDigitCount ? 0.1 : back_number_chance(rule_era(draw.date), c.number));
    }
    std::vector<double> miss;
    for (const double p : hit) miss.push_back(1 - p);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_gap).expected, plain_longest_expected(miss),
                1e-8);
    EXPECT_NEAR(value(all, column, TrendFigure::longest_run).expected, plain_longest_expected(hit),
                1e-8);
    const auto longest = static_cast<std::size_t>(figure(all, column, TrendFigure::longest_gap));
    EXPECT_NEAR(value(all, column, TrendFigure::longest_gap).chance,
                plain_longest_at_least(miss, longest), 1e-10);
  }
}

TEST(TrendTable, RatiosAndSumsOfTheFrontDigitsBesideTheirExpectedShares) {
  std::vector<DrawRecord> draws = test::uniform_random_draws(40, 9, 30000);
  draws[0].front_numbers = {1, 2, 3, 4, 5, 6};
  draws[1].front_numbers = {0, 0, 0, 0, 0, 12};  // a hand-edited line: no shape
  const TrendTable table = trend_table(draws);
  const std::optional<DrawShape> newest = table.shape(39);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->sum, 21);
  EXPECT_EQ(newest->odd, 3);
  EXPECT_EQ(newest->big, 2);
  EXPECT_EQ(newest->remainders, (std::array<int, 3>{2, 2, 2}));
  EXPECT_FALSE(table.shape(38));
  for (int d = 0; d < 10; ++d) EXPECT_FALSE(table.drawn(38, trend_column_index(5, d)));

  const TrendWindow last_30 = trend_window(table, draws, TrendPeriod::last(30));
  EXPECT_EQ(last_30.shaped_draws, 29);
  ASSERT_EQ(last_30.odd_even.size(), 7u);
  EXPECT_EQ(last_30.odd_even[0].ratio, "6:0");
  EXPECT_EQ(last_30.odd_even[3].ratio, "3:3");
  EXPECT_DOUBLE_EQ(last_30.odd_even[3].expected_share, 20.0 / 64);
  EXPECT_DOUBLE_EQ(last_30.big_small[6].expected_share, 1.0 / 64);
  ASSERT_EQ(last_30.remainders.size(), 28u);
  double share = 0;
  std::int64_t seen = 0;
  for (const ShapeShare& s : last_30.remainders) {
    share += s.expected_share;
    seen += s.draws;
    if (s.ratio == "2:2:2") {
      EXPECT_NEAR(s.expected_share, 90 * 0.16 * 0.09 * 0.09, 1e-12);
    }
  }
  EXPECT_NEAR(share, 1, 1e-12);
  EXPECT_EQ(seen, 29);
  EXPECT_GE(last_30.remainders[0].expected_share, last_30.remainders[27].expected_share);
  std::int64_t odd_seen = 0;
  for (const ShapeShare& s : last_30.odd_even) odd_seen += s.draws;
  EXPECT_EQ(odd_seen, 29);

  // The band: 27 ± 2√49.5, and the share of all 10^6 fronts whose sum falls inside it.
  const SumBand& band = table.sum_band;
  EXPECT_DOUBLE_EQ(band.mean, 27);
  EXPECT_NEAR(band.deviation, std::sqrt(49.5), 1e-12);
  std::int64_t inside = 0;
  for (int n = 0; n < 1'000'000; ++n) {
    int sum = 0;
    for (int rest = n, p = 0; p < 6; ++p, rest /= 10) sum += rest % 10;
    inside += sum >= band.low && sum <= band.high;
  }
  EXPECT_NEAR(band.inside_chance, static_cast<double>(inside) / 1e6, 1e-12);
  std::int64_t window_inside = 0;
  for (std::int64_t row = last_30.first_row; row < 40; ++row) {
    if (const auto s = table.shape(row)) window_inside += s->sum >= band.low && s->sum <= band.high;
  }
  EXPECT_EQ(last_30.sums_in_band, window_inside);
}

// Every figure of two windows, and their marks, alike.
void expect_same_figures(const TrendWindow& a, const TrendWindow& b) {
  ASSERT_EQ(a.draws, b.draws);
  EXPECT_EQ(a.stats.earlier_rule_draws, b.stats.earlier_rule_draws);
  for (int column = 0; column < kTrendColumns; ++column) {
    for (int f = 0; f < kTrendFigureCount; ++f) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", figure " << f);
      const TrendValue& x =
          a.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(f)];
      const TrendValue& y =
          b.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(f)];
      EXPECT_EQ(x.value, y.value);
      EXPECT_DOUBLE_EQ(x.expected, y.expected);
      EXPECT_DOUBLE_EQ(x.chance, y.chance);
    }
  }
  for (int f = 0; f < kTrendFigureCount; ++f) {
    EXPECT_EQ(a.marks[static_cast<std::size_t>(f)].marked,
              b.marks[static_cast<std::size_t>(f)].marked);
    EXPECT_DOUBLE_EQ(a.marks[static_cast<std::size_t>(f)].expected,
                     b.marks[static_cast<std::size_t>(f)].expected);
  }
  EXPECT_EQ(a.shaped_draws, b.shaped_draws);
  EXPECT_EQ(a.sums_in_band, b.sums_in_band);
}

TEST(TrendTable, AWindowOfDatesReadsAsTheNewestDrawsOfTheHistoryUpToItsLastDay) {
  // The real draws from September to December 2020, across the rule change, with the draws of
  // 2021 after them.
  const std::vector<DrawRecord> draws = test::real_draws_2019_2021();
  const TrendTable table = trend_table(draws);
  const TrendWindow autumn =
      trend_window(table, draws, TrendPeriod::dates(Date{2020, 9, 1}, Date{2020, 12, 31}));
  std::vector<DrawRecord> upto;  // newest first, the newest dated 2020-12-31 or before
  for (const DrawRecord& draw : draws) {
    if (!(Date{2020, 12, 31} < draw.date)) upto.push_back(draw);
  }
  std::int64_t in_autumn = 0;
  for (const DrawRecord& draw : upto) in_autumn += !(draw.date < Date{2020, 9, 1});
  ASSERT_GT(autumn.stats.earlier_rule_draws, 0);
  ASSERT_LT(autumn.stats.earlier_rule_draws, in_autumn);
  EXPECT_EQ(autumn.draws, in_autumn);
  EXPECT_EQ(autumn.end_row, static_cast<std::int64_t>(upto.size()));
  EXPECT_EQ(autumn.first_row, autumn.end_row - in_autumn);

  const TrendTable cut_table = trend_table(upto);
  const TrendWindow cut = trend_window(cut_table, upto, TrendPeriod::last(in_autumn));
  expect_same_figures(autumn, cut);
  // Its 当前遗漏 is that of its own newest draw, not the history's.
  const int back_one = trend_column_index(kFrontDigitCount, 1);
  EXPECT_EQ(figure(autumn, back_one, TrendFigure::current_gap),
            table.gap(autumn.end_row - 1, back_one));
  EXPECT_NE(
      figure(autumn, back_one, TrendFigure::current_gap),
      figure(trend_window(table, draws, TrendPeriod::all()), back_one, TrendFigure::current_gap));
}

TEST(TrendTable, TheRowsOfAPeriod) {
  const std::vector<DrawRecord> draws = test::real_draws_2019_2021();  // 2019-01-01 .. 2021-12-31
  const TrendTable table = trend_table(draws);
  const std::int64_t rows = table.row_count();
  // 2020: the rows after 2019's 151 draws, up to those of 2021.
  std::int64_t in_2019 = 0;
  std::int64_t in_2021 = 0;
  for (const DrawRecord& draw : draws) {
    in_2019 += draw.date.year == 2019;
    in_2021 += draw.date.year == 2021;
  }
  const struct {
    const char* name;
    TrendPeriod period;
    std::int64_t first, end;
  } cases[] = {
      {"all", TrendPeriod::all(), 0, rows},
      {"the newest one", TrendPeriod::last(1), rows - 1, rows},
      {"more than there are", TrendPeriod::last(rows + 1), 0, rows},
      {"2020", TrendPeriod::dates(Date{2020, 1, 1}, Date{2020, 12, 31}), in_2019, rows - in_2021},
      {"from 2021 on", TrendPeriod::dates(Date{2021, 1, 1}, std::nullopt), rows - in_2021, rows},
      {"up to 2019", TrendPeriod::dates(std::nullopt, Date{2019, 12, 31}), 0, in_2019},
      {"one day", TrendPeriod::dates(Date{2019, 1, 1}, Date{2019, 1, 1}), 0, 1},
      {"after the newest", TrendPeriod::dates(Date{2022, 1, 1}, Date{2022, 2, 1}), rows, rows},
      {"a day without a draw", TrendPeriod::dates(Date{2019, 1, 2}, Date{2019, 1, 3}), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TrendRows r = trend_rows(table, draws, c.period);
    EXPECT_EQ(r.first_row, c.first);
    EXPECT_EQ(r.end_row, c.end);
  }
  // A window without draws has no figures and none expected.
  const TrendWindow none =
      trend_window(table, draws, TrendPeriod::dates(Date{2019, 1, 2}, Date{2019, 1, 3}));
  EXPECT_EQ(none.draws, 0);
  EXPECT_EQ(value(none, 0, TrendFigure::count).expected, 0);
  EXPECT_EQ(none.marks[0].expected, 0);
  // A period that the history cannot fill is all of it.
  expect_same_figures(trend_window(table, draws, TrendPeriod::all()),
                      trend_window(table, draws, TrendPeriod::last(rows + 5)));
}

TEST(TrendTable, ACellsExpectedGapAndItsChanceCountBackThroughEachDrawsRules) {
  const std::vector<DrawRecord> draws = test::real_draws_2019_2021();
  const TrendTable table = trend_table(draws);
  const std::int64_t first_current = static_cast<std::int64_t>(test::kRealEarlierRuleDraws);
  for (const int column : {trend_column_index(2, 7), trend_column_index(kFrontDigitCount, 3),
                           trend_column_index(kFrontDigitCount, 12)}) {
    const TrendColumn c = trend_column(column);
    for (const std::int64_t row : {std::int64_t{0}, first_current - 1, first_current,
                                   first_current + 40, table.row_count() - 1}) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
      // P(gap >= k): missing the k rows up to this one.
      double missed = 1;
      double mean = 0;
      double chance = 1;
      const std::int64_t gap = table.gap(row, column);
      for (std::int64_t k = 1; k <= row + 1; ++k) {
        const DrawRecord& draw =
            draws[static_cast<std::size_t>(table.row_count() - 1 - (row - k + 1))];
        const double hit =
            c.position < kFrontDigitCount ? 0.1 : back_number_chance(rule_era(draw.date), c.number);
        missed *= 1 - hit;
        mean += missed;
        if (k == gap) chance = missed;
      }
      const CellExpectation e = table.expectation(row, column);
      EXPECT_NEAR(e.mean_gap, mean, 1e-9 * mean);
      EXPECT_NEAR(e.gap_chance, chance, 1e-12);
      EXPECT_DOUBLE_EQ(
          e.draw_chance,
          c.position < kFrontDigitCount
              ? 0.1
              : back_number_chance(row < first_current ? RuleEra::seven_digits : RuleEra::current,
                                   c.number));
    }
  }
}

TEST(TrendTable, AnEmptyHistoryHasNoRows) {
  const std::vector<DrawRecord> none;
  const TrendTable table = trend_table(none);
  EXPECT_EQ(table.row_count(), 0);
  for (const TrendPeriod period : {TrendPeriod::last(30), TrendPeriod::all(),
                                   TrendPeriod::dates(Date{2021, 1, 1}, std::nullopt)}) {
    const TrendWindow window = trend_window(table, none, period);
    EXPECT_EQ(window.draws, 0);
    EXPECT_EQ(value(window, 0, TrendFigure::count).expected, 0);
    EXPECT_EQ(value(window, 0, TrendFigure::mean_gap).expected, 0);
    EXPECT_EQ(value(window, 0, TrendFigure::longest_gap).expected, 0);
    EXPECT_EQ(window.marks[0].expected, 0);
  }
}

TEST(TrendTable, ThrowsStoppedOnceRequested) {
  const std::vector<DrawRecord> draws = test::uniform_random_draws(5'000, 4, 100'000);
  std::stop_source source;
  EXPECT_NO_THROW(trend_table(draws, source.get_token()));
  source.request_stop();
  EXPECT_THROW(trend_table(draws, source.get_token()), Stopped);
}

}  // namespace
}  // namespace tarvelio
