// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/position_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarvelio {
namespace {

std::vector<DrawRecord> random_history(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<DrawRecord> draws(count);
  for (std::size_t i = 0; i < count; ++i) {
    draws[i].issue = std::to_string(30000 - i);  // newest first
    for (auto& digit : draws[i].front_numbers) digit = static_cast<std::int64_t>(random() % 10);
    draws[i].back_number = static_cast<std::int64_t>(random() % 15);
  }
  return draws;
}

// The plain way: for each value, scan the period from the newest draw.
void expect_recount(const std::vector<DrawRecord>& draws, std::int64_t period) {
  const PositionStats stats = position_stats(draws, period);
  const std::int64_t n = stats.draws;
  ASSERT_EQ(n, period <= 0 || period > static_cast<std::int64_t>(draws.size())
                   ? static_cast<std::int64_t>(draws.size())
                   : period);
  auto check = [&](const ValueStats& got, auto value_at, int value, int range) {
    std::int64_t count = 0;
    std::int64_t gap = n;
    for (std::int64_t age = n - 1; age >= 0; --age) {
      if (value_at(draws[static_cast<std::size_t>(age)]) == value) {
        ++count;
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

TEST(PositionStats, AnEmptyHistoryHasNothingSeen) {
  const PositionStats stats = position_stats({}, 10);
  EXPECT_EQ(stats.draws, 0);
  EXPECT_EQ(stats.front[0][0].gap, 0);
  EXPECT_DOUBLE_EQ(stats.front[0][0].gap_chance, 1.0);
  EXPECT_TRUE(stats.latest.empty());
}

}  // namespace
}  // namespace tarvelio
