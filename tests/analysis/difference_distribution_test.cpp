// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/difference_distribution.h"
#include "analysis/group_spread.h"
#include "core/rule_era.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include <cmath>
#include <cstdlib>
#include <numeric>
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
  // How many groups hold 0, 1 and 2 draws, beside the binomial's terms, the last one with its
  // tail.
  EXPECT_EQ(spread.groups_holding, (std::vector<std::int64_t>{1497, 1, 2}));
  ASSERT_EQ(spread.expected_groups_holding.size(), 3u);
  const double p = 1.0 / 1500;
  EXPECT_NEAR(spread.expected_groups_holding[0], spread.expected_empty_groups, 1e-9);
  EXPECT_NEAR(spread.expected_groups_holding[1], 1500 * 5 * p * std::pow(1 - p, 4), 1e-9);
  EXPECT_NEAR(spread.expected_groups_holding[2],
              1500 * (1 - std::pow(1 - p, 5) - 5 * p * std::pow(1 - p, 4)), 1e-9);

  const GroupSpread none = group_spread({});
  EXPECT_EQ(none.busiest_group, 0);
  EXPECT_EQ(none.empty_groups, 1500);
  EXPECT_DOUBLE_EQ(none.expected_empty_groups, 1500);
  EXPECT_EQ(none.groups_holding, std::vector<std::int64_t>{1500});
  EXPECT_EQ(none.expected_groups_holding, std::vector<double>{1500});

  // Many draws: every term stays finite and they add up to all the groups.
  const GroupSpread many =
      group_spread(std::vector<SequenceEntry>(200'000, SequenceEntry{"", {}, 1}));
  EXPECT_EQ(many.groups_holding.size(), 200'001u);
  double total = 0;
  for (const double expected : many.expected_groups_holding) {
    ASSERT_TRUE(std::isfinite(expected));
    total += expected;
  }
  EXPECT_NEAR(total, 1500, 1e-6);
  EXPECT_NEAR(many.expected_groups_holding[133], 1500 * 0.0345, 1500 * 0.001);
}

// Under the earlier rules a draw's back number was 0-9, so its sequence number 15F + back + 1 is
// never one of the five with back 10-14. The difference and group expectations shown assume
// today's draws; these tests work out the eras' mixture and show that it rounds to the same
// figures, so the window keeps the plain formulas.

// One pair of draws whose back numbers are uniform on 0..a-1 and 0..b-1: the chance of each bin
// of the rounded difference, and its mean. The fronts differ by k = F1 - F2 in 10^6 - |k| of the
// 10^12 pairs of fronts, the back numbers by j, so the difference is |15k + j|; for |k| = m >= 1
// that is 15m + j or 15m - j, one for each sign of k. The sums over m are taken in closed form
// (the rounding error of 15m + j repeats in m), so the count is exact and quick.
struct PairExpectation {
  std::vector<double> bins = std::vector<double>(15, 0.0);
  double mean = 0;
};

constexpr std::int64_t kFronts = kFrontCombinations;

// The sum of 10^6 - m over the m in [low, 10^6 - 1] with m = first (mod step), m >= 1.
long double front_pairs(std::int64_t low, std::int64_t first = 0, std::int64_t step = 1) {
  low = std::max<std::int64_t>(low, 1);
  // The smallest m >= low with m = first (mod step).
  const std::int64_t start = low + ((first - low) % step + step) % step;
  if (start > kFronts - 1) return 0;
  const auto count = static_cast<long double>((kFronts - 1 - start) / step + 1);
  const long double last = static_cast<long double>(start) + (count - 1) * step;
  return count * kFronts - count * (static_cast<long double>(start) + last) / 2;
}

PairExpectation pair_expectation(int a, int b, Rounding rounding) {
  std::array<long double, 29> offsets{};  // chance of b1 - b2 = j, at j + 14
  for (int b1 = 0; b1 < a; ++b1) {
    for (int b2 = 0; b2 < b; ++b2)
      offsets[static_cast<std::size_t>(b1 - b2 + 14)] += 1.0L / (a * b);
  }
  const std::int64_t unit = rounding_unit(rounding);
  const std::int64_t period = unit / std::gcd<std::int64_t>(15, unit);  // of 15m + j mod unit
  const long double all = 1e12L;
  long double mean = 0;
  std::vector<long double> at_least(15, 0.0L);  // chance of a rounded difference >= bin start
  for (std::int64_t j = -14; j <= 14; ++j) {
    const long double chance = offsets[static_cast<std::size_t>(j + 14)];
    if (chance == 0) continue;
    // k = 0: the difference is |j|, in the first bin.
    const auto same = static_cast<long double>(kFronts) / all * chance;
    mean += same * static_cast<long double>(round_half_up(std::abs(j), rounding));
    at_least[0] += same;
    // |k| = m >= 1, both signs: 15m + j and 15m - j, each with 10^6 - m pairs of fronts.
    for (const std::int64_t offset : {j, -j}) {
      // The sum of (10^6 - m)(15m + offset), less the rounding error repeating in m.
      const auto n = static_cast<long double>(kFronts);
      const long double m_sum = n * (n - 1) / 2 * n - (n - 1) * n * (2 * n - 1) / 6;
      long double weighted = 15 * m_sum + static_cast<long double>(offset) * front_pairs(1);
      for (std::int64_t t = 0; t < period; ++t) {
        const std::int64_t d = 15 * (t + period) + offset;  // positive, same residue
        weighted -=
            static_cast<long double>(d - round_half_up(d, rounding)) * front_pairs(1, t, period);
      }
      mean += weighted / all * chance;
      // Rounded to at least B (a multiple of the unit) exactly when at least B - unit/2.
      for (std::size_t i = 0; i < at_least.size(); ++i) {
        const std::int64_t threshold =
            static_cast<std::int64_t>(i) * kDifferenceBinWidth - unit / 2 - offset;
        const std::int64_t low = threshold <= 0 ? 1 : (threshold + 14) / 15;
        at_least[i] += front_pairs(low) / all * chance;
      }
    }
  }
  PairExpectation pair;
  pair.mean = static_cast<double>(mean);
  for (std::size_t i = 0; i < at_least.size(); ++i) {
    const long double above = i + 1 < at_least.size() ? at_least[i + 1] : 0.0L;
    pair.bins[i] = static_cast<double>(at_least[i] - above);
  }
  return pair;
}

TEST(EraMixture, EarlierRuleDrawsChangeNoShownDifferenceFigure) {
  // The real draws of 2019-2021 (250 of 435 before 20100) and the whole history to 2026
  // (3,380 draws, 2,496 before 20100): consecutive pairs of two earlier-rule draws, one across
  // the change, the rest of two current-rule draws.
  struct History {
    const char* name;
    std::int64_t earlier;
    std::int64_t current;
  };
  const History histories[] = {{"2019-2021", 250, 185}, {"2004-2026", 2496, 884}};
  const std::vector<SequenceEntry> none;
  for (const Rounding rounding : {Rounding::none, Rounding::thousand, Rounding::ten_thousand}) {
    SCOPED_TRACE(rounding_unit(rounding));
    const PairExpectation earlier_pair = pair_expectation(10, 10, rounding);
    const PairExpectation across = pair_expectation(kBackNumberCount, 10, rounding);
    for (const History& h : histories) {
      SCOPED_TRACE(h.name);
      const std::int64_t pairs = h.earlier + h.current - 1;
      std::vector<SequenceEntry> entries(static_cast<std::size_t>(pairs + 1));
      const DifferenceDistribution shown = difference_distribution(entries, {}, rounding);
      ASSERT_EQ(shown.pairs, pairs);
      const auto earlier_pairs = static_cast<double>(h.earlier - 1);
      const auto current_pairs = static_cast<double>(h.current - 1);
      const double mixed_mean =
          (earlier_pairs * earlier_pair.mean + across.mean + current_pairs * shown.expected_mean) /
          static_cast<double>(pairs);
      // Shown in whole numbers: a few parts in a million apart.
      EXPECT_EQ(std::llround(mixed_mean), std::llround(shown.expected_mean));
      EXPECT_NEAR(mixed_mean, shown.expected_mean, 1.0);
      for (std::size_t i = 0; i < shown.bins.size(); ++i) {
        const double uniform = shown.bins[i].expected / static_cast<double>(pairs);
        const double mixed =
            earlier_pairs * earlier_pair.bins[i] + across.bins[i] + current_pairs * uniform;
        // Bars of tens to hundreds of pairs: far below a pixel.
        EXPECT_NEAR(mixed, shown.bins[i].expected, 0.01) << "bin " << i;
      }
    }
  }
}

TEST(EraMixture, TheCountOverAllFrontsIsTheClosedFormForTodaysDraws) {
  // The same count for two current-rule draws gives the window's own figures.
  for (const Rounding rounding : {Rounding::none, Rounding::thousand, Rounding::ten_thousand}) {
    SCOPED_TRACE(rounding_unit(rounding));
    const PairExpectation today = pair_expectation(kBackNumberCount, kBackNumberCount, rounding);
    const DifferenceDistribution shown =
        difference_distribution(std::vector<SequenceEntry>(2), {}, rounding);
    EXPECT_NEAR(today.mean, shown.expected_mean, 1e-3);
    for (std::size_t i = 0; i < shown.bins.size(); ++i) {
      EXPECT_NEAR(today.bins[i], shown.bins[i].expected, 1e-12) << "bin " << i;
    }
  }
}

TEST(EraMixture, EarlierRuleDrawsChangeNoShownGroupFigure) {
  // Of a group's 10,000 sequence numbers, those an earlier-rule draw could have: (s - 1) mod 15
  // below 10, among 10,000,000 such numbers in all.
  std::vector<double> earlier_chance(kGroupCount, 0.0);
  for (std::int64_t s = 1; s <= kTicketCount; ++s) {
    if ((s - 1) % 15 < 10) earlier_chance[static_cast<std::size_t>(group_of(s) - 1)] += 1e-7;
  }
  for (const auto& [earlier, current] : {std::pair{250, 185}, std::pair{2496, 884}}) {
    SCOPED_TRACE(earlier);
    const GroupSpread shown = group_spread(std::vector<SequenceEntry>(
        static_cast<std::size_t>(earlier + current), SequenceEntry{"", {}, 1}));
    double empty = 0;
    double farthest = 0;
    // Groups expected to hold k draws: each group's count is the sum of two binomials.
    std::vector<double> holding(12, 0.0);
    const auto binomial = [](int n, double p) {
      std::vector<double> terms(12, 0.0);
      for (int k = 0; k < 12 && k <= n; ++k) {
        terms[static_cast<std::size_t>(k)] =
            std::exp(std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) +
                     k * std::log(p) + (n - k) * std::log1p(-p));
      }
      return terms;
    };
    const std::vector<double> today = binomial(current, 1.0 / kGroupCount);
    for (const double chance : earlier_chance) {
      empty += std::pow(1 - chance, earlier) * std::pow(1 - 1.0 / kGroupCount, current);
      const double expected = earlier * chance + current / static_cast<double>(kGroupCount);
      farthest = std::max(farthest, std::abs(expected - shown.expected_per_group));
      const std::vector<double> before = binomial(earlier, chance);
      for (std::size_t k = 0; k < holding.size(); ++k) {
        for (std::size_t j = 0; j <= k; ++j) holding[k] += before[j] * today[k - j];
      }
    }
    // Shown to one decimal; each group's expectation differs from the mean in the third.
    EXPECT_EQ(std::llround(empty * 10), std::llround(shown.expected_empty_groups * 10));
    EXPECT_LT(farthest, 0.005);
    // Each count's groups as the chart's tooltips show them, to one decimal.
    for (std::size_t k = 0; k < holding.size(); ++k) {
      EXPECT_EQ(std::llround(holding[k] * 10), std::llround(shown.expected_groups_holding[k] * 10))
          << "k " << k;
    }
  }
}

}  // namespace
}  // namespace tarvelio
