// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/position_stats.h"

#include "core/rule_era.h"
#include "support/random_draws.h"
#include "support/real_draws.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelio {
namespace {

std::vector<DrawRecord> random_history(std::size_t count, unsigned seed) {
  return test::uniform_random_draws(count, seed, 30000);
}

// The plain way: for each value, count over the period and find its gap over the whole history,
// both from the newest draw.
void expect_recount(const std::vector<DrawRecord>& draws, std::int64_t period) {
  const PositionStats stats = position_stats(draws, period);
  const std::int64_t n = stats.draws;
  const auto all = static_cast<std::int64_t>(draws.size());
  ASSERT_EQ(n, period <= 0 || period > all ? all : period);
  auto check = [&](const ValueStats& got, auto value_at, int value, int range) {
    std::int64_t count = 0;
    std::int64_t gap = all;
    for (std::int64_t age = all - 1; age >= 0; --age) {
      if (value_at(draws[static_cast<std::size_t>(age)]) == value) {
        count += age < n;
        gap = age;
      }
    }
    EXPECT_EQ(got.value, value);
    EXPECT_EQ(got.count, count) << "value " << value;
    EXPECT_EQ(got.gap, gap) << "value " << value;
    EXPECT_DOUBLE_EQ(got.expected, static_cast<double>(n) / range);
    EXPECT_NEAR(got.gap_chance, std::pow((range - 1.0) / range, static_cast<double>(gap)), 1e-12);
  };
  for (std::size_t p = 0; p < 6; ++p) {
    for (int d = 0; d < 10; ++d) {
      check(
          stats.front[p][static_cast<std::size_t>(d)],
          [p](const DrawRecord& r) { return r.front_numbers[p]; }, d, 10);
    }
  }
  for (int b = 0; b < 15; ++b) {
    check(
        stats.back[static_cast<std::size_t>(b)], [](const DrawRecord& r) { return r.back_number; },
        b, 15);
  }
}

TEST(PositionStats, CountsAndGapsEqualAPlainRecount) {
  const auto draws = random_history(300, 7);
  for (const std::int64_t period : {0, 1, 30, 299, 300, 5000}) {
    SCOPED_TRACE(period);
    expect_recount(draws, period);
  }
}

TEST(PositionStats, SumAndSpanOfTheLatestDrawsBesideTheirExpectedValues) {
  std::vector<DrawRecord> draws = random_history(40, 3);
  draws[0].front_numbers = {7, 6, 2, 9, 1, 3};
  draws[1].front_numbers = {0, 0, 0, 0, 0, 0};
  const PositionStats stats = position_stats(draws, 20);
  ASSERT_EQ(stats.latest.size(), kLatestSumSpanCount);
  EXPECT_EQ(stats.latest[0].issue, draws[0].issue);
  EXPECT_EQ(stats.latest[0].sum, 28);
  EXPECT_EQ(stats.latest[0].span, 8);
  EXPECT_EQ(stats.latest[1].sum, 0);
  EXPECT_EQ(stats.latest[1].span, 0);
  EXPECT_DOUBLE_EQ(stats.expected_sum, 27.0);
  // E[max - min] of six digits, by summing over all 10^6 fronts.
  double total_span = 0;
  for (int n = 0; n < 1'000'000; ++n) {
    int low = 9, high = 0;
    for (int rest = n, p = 0; p < 6; ++p, rest /= 10) {
      low = std::min(low, rest % 10);
      high = std::max(high, rest % 10);
    }
    total_span += high - low;
  }
  EXPECT_NEAR(stats.expected_span, total_span / 1e6, 1e-9);
}

TEST(PositionStats, AValueOutOfRangeCountsForNoDigitAndHasNoSum) {
  std::vector<DrawRecord> draws = random_history(3, 5);
  draws[0].front_numbers[2] = 12;
  draws[0].back_number = -1;
  const PositionStats stats = position_stats(draws, 0);
  std::int64_t third_position = 0;
  for (const ValueStats& v : stats.front[2]) third_position += v.count;
  std::int64_t backs = 0;
  for (const ValueStats& v : stats.back) backs += v.count;
  EXPECT_EQ(third_position, 2);
  EXPECT_EQ(backs, 2);
  ASSERT_EQ(stats.latest.size(), 2u);
  EXPECT_EQ(stats.latest[0].issue, draws[1].issue);
}

// The chance of a back number in the draw, by the draw's era.
double chance_in(const DrawRecord& draw, int back_number) {
  return back_number_chance(rule_era(draw.date), back_number);
}

// Expectations and gap chances draw by draw: the sum of each draw's chance over the period, and
// the product of the chances to miss over the draws newer than its last appearance in the whole
// history.
void expect_back_by_era(const std::vector<DrawRecord>& draws, std::int64_t period) {
  const PositionStats stats = position_stats(draws, period);
  std::int64_t earlier = 0;
  for (std::int64_t age = 0; age < stats.draws; ++age) {
    earlier += rule_era(draws[static_cast<std::size_t>(age)].date) == RuleEra::seven_digits;
  }
  EXPECT_EQ(stats.earlier_rule_draws, earlier);
  double total = 0;
  for (int b = 0; b < kBackNumberCount; ++b) {
    double expected = 0;
    double miss = 1;
    bool seen = false;
    for (std::size_t age = 0; age < draws.size(); ++age) {
      const DrawRecord& draw = draws[age];
      if (static_cast<std::int64_t>(age) < stats.draws) expected += chance_in(draw, b);
      seen = seen || draw.back_number == b;
      if (!seen) miss *= 1 - chance_in(draw, b);
    }
    const ValueStats& got = stats.back[static_cast<std::size_t>(b)];
    EXPECT_NEAR(got.expected, expected, 1e-9) << "back " << b;
    EXPECT_NEAR(got.gap_chance, miss, 1e-12) << "back " << b;
    total += got.expected;
  }
  // Every draw has exactly one back number.
  EXPECT_NEAR(total, static_cast<double>(stats.draws), 1e-9);
}

TEST(PositionStats, BackNumbersOfTheRealDrawsFollowTheRulesOfTheirEra) {
  const auto draws = test::real_draws_2019_2021();
  ASSERT_EQ(draws.size(), test::kRealDraws);
  // All of them; the newest 100 (all current); 200 (15 before 20100); all but the 20 oldest.
  for (const std::int64_t period : {0, 100, 200, 415}) {
    SCOPED_TRACE(period);
    expect_back_by_era(draws, period);
  }

  const PositionStats all = position_stats(draws, 0);
  EXPECT_EQ(all.earlier_rule_draws, static_cast<std::int64_t>(test::kRealEarlierRuleDraws));
  EXPECT_NEAR(all.back[0].expected, 25 + 185.0 / 15, 1e-9);
  EXPECT_NEAR(all.back[14].expected, 185.0 / 15, 1e-9);
  // The observed counts fit these expectations: none is unusual at 1 %. Against 435 / 15 = 29 for
  // every number they would not: 12 was seen 7 times, a chance of about 10^-6.
  for (const ValueStats& v : all.back) {
    EXPECT_GT(v.count_chance, 0.01) << "back " << v.value << " seen " << v.count;
  }
  EXPECT_EQ(all.back[12].count, 7);
  EXPECT_EQ(position_stats(draws, 100).earlier_rule_draws, 0);
  EXPECT_EQ(position_stats(draws, 200).earlier_rule_draws, 15);
}

TEST(PositionStats, GapsThatReachBackBeforeTheRuleChange) {
  // Newest first: one draw under today's rules, then two under the earlier ones.
  std::vector<DrawRecord> draws(3);
  draws[0] = {"20100", kCurrentRulesStart, {1, 2, 3, 4, 5, 6}, 3};
  draws[1] = {"20099", Date{2020, 10, 11}, {1, 2, 3, 4, 5, 6}, 5};
  draws[2] = {"20098", Date{2020, 10, 9}, {1, 2, 3, 4, 5, 6}, 7};
  const PositionStats stats = position_stats(draws, 0);
  EXPECT_EQ(stats.earlier_rule_draws, 2);
  struct Case {
    int back;
    std::int64_t gap;
    double gap_chance;
    double expected;
  };
  const Case cases[] = {
      {3, 0, 1.0, 0.2 + 1.0 / 15},
      {5, 1, 14.0 / 15, 0.2 + 1.0 / 15},
      {7, 2, 14.0 / 15 * 0.9, 0.2 + 1.0 / 15},
      {0, 3, 14.0 / 15 * 0.9 * 0.9, 0.2 + 1.0 / 15},  // never seen: over the whole period
      {12, 3, 14.0 / 15, 1.0 / 15},                   // never seen, and could not be before 20100
  };
  for (const Case& c : cases) {
    const ValueStats& got = stats.back[static_cast<std::size_t>(c.back)];
    EXPECT_EQ(got.gap, c.gap) << "back " << c.back;
    EXPECT_DOUBLE_EQ(got.gap_chance, c.gap_chance) << "back " << c.back;
    EXPECT_DOUBLE_EQ(got.expected, c.expected) << "back " << c.back;
  }
  // Front digits are 1/10 in both eras.
  EXPECT_DOUBLE_EQ(stats.front[0][9].expected, 0.3);
  EXPECT_DOUBLE_EQ(stats.front[0][9].gap_chance, 0.729);
}

TEST(PositionStats, AGapReachesBackBeforeThePeriod) {
  const auto draws = test::real_draws_2019_2021();
  // Over the newest 30 draws, all under today's rules: back 1 was last drawn 57 draws ago, the
  // fourth position's 5 51 draws ago; the counts stay the period's.
  const PositionStats stats = position_stats(draws, 30);
  EXPECT_EQ(stats.draws, 30);
  EXPECT_EQ(stats.back[1].gap, 57);
  EXPECT_EQ(stats.back[1].count, 0);
  EXPECT_NEAR(stats.back[1].gap_chance, std::pow(14.0 / 15, 57), 1e-15);
  EXPECT_EQ(stats.front[3][5].gap, 51);
  EXPECT_NEAR(stats.front[3][5].gap_chance, std::pow(0.9, 51), 1e-15);
  // A gap can be marked even where the period is too short to hold one: 0.9^29 is the first
  // below 5 %.
  const PositionStats short_period = position_stats(draws, 20);
  EXPECT_NEAR(short_period.front[0][0].gap_mark_chance, std::pow(0.9, 29), 1e-15);
  EXPECT_NEAR(short_period.back[0].gap_mark_chance, std::pow(14.0 / 15, 44), 1e-15);

  // Never drawn in the whole history: every draw of it.
  std::vector<DrawRecord> never = random_history(50, 13);
  for (DrawRecord& draw : never) draw.front_numbers[2] = draw.front_numbers[2] == 4 ? 5 : 3;
  const PositionStats over_10 = position_stats(never, 10);
  EXPECT_EQ(over_10.front[2][4].gap, 50);
  EXPECT_NEAR(over_10.front[2][4].gap_chance, std::pow(0.9, 50), 1e-15);
}

TEST(PositionStats, ACountIsUnusualOnlyByItsChance) {
  std::vector<DrawRecord> draws = random_history(10, 11);
  for (DrawRecord& draw : draws) {
    draw.front_numbers[0] = 4;
    draw.back_number = static_cast<std::int64_t>(&draw - draws.data()) % 5;
  }
  draws[9].date = Date{2019, 1, 1};  // the oldest drawn under the earlier rules ...
  draws[9].back_number = 12;         // ... with a number they did not have (a hand-edited file)
  const PositionStats stats = position_stats(draws, 0);
  // Ten 4s in ten draws: 2 · 10^-10; nine digits never seen: 2 · 0.9^10.
  EXPECT_NEAR(stats.front[0][4].count_chance, 2e-10, 1e-15);
  EXPECT_NEAR(stats.front[0][5].count_chance, 2 * std::pow(0.9, 10), 1e-12);
  // Back 0-3 twice each in nine current-rule draws and one earlier one: ordinary.
  EXPECT_GT(stats.back[0].count_chance, 0.05);
  // Back 12 once in an earlier-rule draw and never in the nine current ones: its count 1 is not
  // unusual for today's draws; 0 expected under both eras would make 2 or more impossible.
  EXPECT_NEAR(stats.back[12].expected, 9.0 / 15, 1e-12);
  EXPECT_GT(stats.back[12].count_chance, 0.05);
  // A count exactly at its expectation is not unusual at all.
  std::vector<DrawRecord> ten = random_history(10, 12);
  for (std::size_t i = 0; i < ten.size(); ++i) ten[i].front_numbers[1] = static_cast<int>(i);
  EXPECT_DOUBLE_EQ(position_stats(ten, 0).front[1][3].count_chance, 1.0);
}

TEST(PositionStats, AnEmptyHistoryHasNothingSeen) {
  const PositionStats stats = position_stats({}, 10);
  EXPECT_EQ(stats.draws, 0);
  EXPECT_EQ(stats.front[0][0].gap, 0);
  EXPECT_DOUBLE_EQ(stats.front[0][0].gap_chance, 1.0);
  EXPECT_TRUE(stats.latest.empty());
}

}  // namespace
}  // namespace tarvelio
