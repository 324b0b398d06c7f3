// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/difference_distribution.h"
#include "analysis/group_spread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace tarvelio {
namespace {

std::vector<SequenceEntry> random_entries(std::size_t count, int n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<SequenceEntry> entries(count);
  for (auto& entry : entries) entry.sequence_number = static_cast<int>(random() % n) + 1;
  return entries;
}

struct Case {
  Rounding rounding;
  std::int64_t n;
  std::int64_t bin_width;
};

class DifferenceDistributionTest : public ::testing::TestWithParam<Case> {};

// Every ordered pair of 1..n counted one by one, rounded and put in its bin.
TEST_P(DifferenceDistributionTest, ExpectedBinsMatchACountOfAllPairs) {
  const auto [rounding, n, bin_width] = GetParam();
  const std::vector<SequenceEntry> entries = random_entries(40, static_cast<int>(n), 7);
  const DifferenceDistribution got = difference_distribution(entries, {}, rounding, bin_width, n);
  ASSERT_EQ(got.pairs, 39);

  std::vector<std::int64_t> in_bin(got.bins.size(), 0);
  double rounded_sum = 0;
  for (std::int64_t x = 1; x <= n; ++x) {
    for (std::int64_t y = 1; y <= n; ++y) {
      const std::int64_t rounded = round_half_up(std::abs(x - y), rounding);
      const auto bin =
          std::min<std::size_t>(static_cast<std::size_t>(rounded / bin_width), got.bins.size() - 1);
      ++in_bin[bin];
      rounded_sum += static_cast<double>(rounded);
    }
  }
  const auto all = static_cast<double>(n * n);
  double expected_total = 0;
  for (std::size_t i = 0; i < got.bins.size(); ++i) {
    EXPECT_NEAR(got.bins[i].expected, 39.0 * static_cast<double>(in_bin[i]) / all, 1e-9)
        << "bin " << i;
    expected_total += got.bins[i].expected;
  }
  EXPECT_NEAR(expected_total, 39.0, 1e-9);
  EXPECT_NEAR(got.expected_mean, rounded_sum / all, 1e-9);

  // The observed side: each consecutive pair's rounded difference in its bin.
  std::vector<std::int64_t> observed(got.bins.size(), 0);
  double observed_sum = 0;
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const std::int64_t rounded = round_half_up(
        std::abs(entries[i].sequence_number - entries[i + 1].sequence_number), rounding);
    ++observed[std::min<std::size_t>(static_cast<std::size_t>(rounded / bin_width),
                                     got.bins.size() - 1)];
    observed_sum += static_cast<double>(rounded);
  }
  for (std::size_t i = 0; i < got.bins.size(); ++i) EXPECT_EQ(got.bins[i].observed, observed[i]);
  EXPECT_NEAR(got.observed_mean, observed_sum / 39.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(SmallRanges, DifferenceDistributionTest,
                         ::testing::Values(Case{Rounding::none, 50, 7},
                                           Case{Rounding::none, 49, 49},
                                           Case{Rounding::thousand, 3'000, 1'000},
                                           Case{Rounding::thousand, 2'600, 2'000},
                                           Case{Rounding::ten_thousand, 5'200, 10'000}));

TEST(DifferenceDistribution, PairsWithinIsTheClosedCount) {
  EXPECT_EQ(pairs_within(15'000'000, -1), 0);
  EXPECT_EQ(pairs_within(15'000'000, 0), 15'000'000);
  EXPECT_EQ(pairs_within(15'000'000, 14'999'999), 225'000'000'000'000);
  EXPECT_EQ(pairs_within(4, 1), 4 + 2 * 3);
}

TEST(DifferenceDistribution, PeriodTakesTheNewestPairsAndFullRangeMeanIsAThird) {
  std::vector<SequenceEntry> entries(6);
  for (int i = 0; i < 6; ++i) entries[static_cast<std::size_t>(i)].sequence_number = 1 + i * i;
  const DifferenceDistribution got = difference_distribution(entries, 3, Rounding::none);
  EXPECT_EQ(got.pairs, 3);
  EXPECT_EQ(got.bins.size(), 15u);
  EXPECT_EQ(got.bins[0].observed, 3);
  EXPECT_DOUBLE_EQ(got.observed_mean, (1.0 + 3.0 + 5.0) / 3);
  // E|X − Y| = (N² − 1) / 3N for independent uniform X, Y on 1..N.
  const double n = 15'000'000;
  EXPECT_NEAR(got.expected_mean, (n * n - 1) / (3 * n), 1e-3);

  const DifferenceDistribution empty = difference_distribution({}, {}, Rounding::ten_thousand);
  EXPECT_EQ(empty.pairs, 0);
  EXPECT_EQ(empty.observed_mean, 0);
  for (const DifferenceBin& bin : empty.bins) EXPECT_EQ(bin.expected, 0);
}

TEST(GroupSpread, CountsEveryGroupAndTheExpectedEmptyOnes) {
  std::vector<SequenceEntry> entries(5);
  const int numbers[] = {1, 10'000, 10'001, 15'000'000, 10'002};
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].sequence_number = numbers[i];
  const GroupSpread spread = group_spread(entries);
  ASSERT_EQ(spread.counts.size(), 1500u);
  EXPECT_EQ(spread.draws, 5);
  EXPECT_EQ(spread.counts[0], 2);
  EXPECT_EQ(spread.counts[1], 2);
  EXPECT_EQ(spread.counts[1499], 1);
  EXPECT_EQ(spread.busiest_group, 1);
  EXPECT_EQ(spread.empty_groups, 1497);
  EXPECT_DOUBLE_EQ(spread.expected_per_group, 5.0 / 1500);
  EXPECT_NEAR(spread.expected_empty_groups, 1500 * std::pow(1499.0 / 1500, 5), 1e-9);

  const GroupSpread none = group_spread({});
  EXPECT_EQ(none.busiest_group, 0);
  EXPECT_EQ(none.empty_groups, 1500);
  EXPECT_DOUBLE_EQ(none.expected_empty_groups, 1500);
}

}  // namespace
}  // namespace tarvelio
