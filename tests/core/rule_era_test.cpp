// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule_era.h"

#include <gtest/gtest.h>

#include <array>

namespace tarvelio {
namespace {

// Checks which rule set a draw date falls under and what that choice changes: how many back
// numbers exist, which are allowed, how likely each is, and whether a whole draw is valid.
TEST(RuleEra, ChangesWithTheDrawOf2020October13) {
  // The last draw under the earlier rules (issue 20099) and the first under today's (20100).
  EXPECT_EQ(rule_era(Date{2020, 10, 11}), RuleEra::seven_digits);
  // The switch goes by calendar day: the day before still has the old rules, and the 13th itself
  // has the new ones.
  EXPECT_EQ(rule_era(Date{2020, 10, 12}), RuleEra::seven_digits);
  EXPECT_EQ(rule_era(Date{2020, 10, 13}), RuleEra::current);
  EXPECT_EQ(rule_era(Date{2004, 1, 1}), RuleEra::seven_digits);
  EXPECT_EQ(rule_era(Date{2026, 8, 21}), RuleEra::current);
}

TEST(RuleEra, BackNumbersAndTheirChances) {
  EXPECT_EQ(back_number_count(RuleEra::seven_digits), 10);
  EXPECT_EQ(back_number_count(RuleEra::current), 15);
  // Back numbers start at 0, so the count is the first value refused: 10 in the old era, 15 in the
  // current one.
  EXPECT_TRUE(back_number_allowed(RuleEra::seven_digits, 9));
  EXPECT_FALSE(back_number_allowed(RuleEra::seven_digits, 10));
  EXPECT_TRUE(back_number_allowed(RuleEra::current, 14));
  EXPECT_FALSE(back_number_allowed(RuleEra::current, 15));
  EXPECT_FALSE(back_number_allowed(RuleEra::current, -1));
  EXPECT_DOUBLE_EQ(back_number_chance(RuleEra::seven_digits, 9), 0.1);
  // A number the era does not have gets chance 0, not the even share of 1/10.
  EXPECT_DOUBLE_EQ(back_number_chance(RuleEra::seven_digits, 12), 0.0);
  EXPECT_DOUBLE_EQ(back_number_chance(RuleEra::current, 12), 1.0 / 15);
}

TEST(RuleEra, WhichDrawsFollowTheirEra) {
  const std::array<int, 6> front{3, 6, 9, 5, 4, 3};
  EXPECT_TRUE(draw_follows_rules(RuleEra::current, front, 12));
  EXPECT_FALSE(draw_follows_rules(RuleEra::seven_digits, front, 12));
  EXPECT_TRUE(draw_follows_rules(RuleEra::seven_digits, front, 9));
  const std::array<int, 6> bad_front{3, 6, 10, 5, 4, 3};
  // Back number 1 is allowed in both eras, so only the 10 in the front can cause the refusal.
  EXPECT_FALSE(draw_follows_rules(RuleEra::current, bad_front, 1));
}

}  // namespace
}  // namespace tarvelio
