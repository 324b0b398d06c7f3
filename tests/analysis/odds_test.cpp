// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/odds.h"

#include <gtest/gtest.h>

namespace tarvelio {
namespace {

// Every one of the 15,000,000 tickets graded against one draw, the way the prize check grades.
TEST(PrizeOdds, CountsEqualABruteForceCountOverEveryTicket) {
  constexpr std::array<int, 6> kDraw = {7, 6, 2, 9, 1, 3};
  constexpr int kDrawBack = 11;
  std::array<std::int64_t, kPrizeTiers.size()> counted{};
  std::array<int, 6> front{};
  // Each number is split from its last digit into position 5 upwards, so 762913 becomes 7, 6, 2,
  // 9, 1, 3 and small numbers get leading zeros.
  for (int number = 0; number < kFrontCombinations; ++number) {
    for (int p = 5, rest = number; p >= 0; --p, rest /= 10)
      front[static_cast<std::size_t>(p)] = rest % 10;
    for (int back = 0; back < kBackNumberCount; ++back) {
      // A ticket that wins nothing has no rule and is left out of the counts.
      if (const auto rule = grade(front, back, kDraw, kDrawBack)) ++counted[tier_index(rule->tier)];
    }
  }

  const PrizeOdds odds = prize_odds();
  std::int64_t any = 0;
  for (const PrizeTier tier : kPrizeTiers) {
    const TierOdds& row = odds.tiers[tier_index(tier)];
    // The rows are reached through tier_index, so each must also carry the tier of its slot.
    EXPECT_EQ(row.tier, tier);
    EXPECT_EQ(row.winning_tickets, counted[tier_index(tier)]) << facts(tier).name;
    EXPECT_DOUBLE_EQ(row.probability,
                     static_cast<double>(counted[tier_index(tier)]) / kTicketCount);
    any += counted[tier_index(tier)];
  }
  EXPECT_EQ(odds.any_prize_tickets, any);
}

TEST(PrizeOdds, KnownFiguresOfTheTable) {
  const PrizeOdds odds = prize_odds();
  EXPECT_EQ(odds.tiers[0].winning_tickets, 1);               // 6+1
  EXPECT_EQ(odds.tiers[1].winning_tickets, 14);              // 6+0
  EXPECT_EQ(odds.tiers[2].winning_tickets, 54);              // 5+1: 6·9
  // Two ways to win share this tier: 54 · 14 = 756 and 1215, together the 1971 used below.
  EXPECT_EQ(odds.tiers[3].winning_tickets, 54 * 14 + 1215);  // 5+0, 4+1: 15·81
  // Fixed prizes: 3000·54 + 500·1971 + 30·(1215·14 + 20·729) + 5·(20·729·14 + 15·6561 + 6·59049 +
  // 531441)
  const double fixed = 3000.0 * 54 + 500.0 * 1971 + 30.0 * (1215 * 14 + 14580) +
                       5.0 * (204120 + 98415 + 354294 + 531441);
  // The sum is 8,036,550, which over 15,000,000 tickets gives 0.53577 yuan, and half of that,
  // 0.267885, as the share. The first two tiers add nothing to it.
  EXPECT_DOUBLE_EQ(odds.expected_fixed_return_yuan, fixed / kTicketCount);
  EXPECT_DOUBLE_EQ(odds.expected_return_share, fixed / kTicketCount / 2);
}

}  // namespace
}  // namespace tarvelio
