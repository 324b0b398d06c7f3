// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/odds.h"
#include "tickets/digit_tickets.h"

#include <gtest/gtest.h>

namespace tarvelio {
namespace {

// Every one of the 15,000,000 tickets graded against one draw, the way the prize check grades.
TEST(PrizeOdds, CountsEqualABruteForceCountOverEveryTicket) {
  constexpr std::array<int, 6> kDraw = {7, 6, 2, 9, 1, 3};
  constexpr int kDrawBack = 11;
  // One slot per prize tier, addressed through tier_index; the braces start the counts at zero.
  std::array<std::int64_t, kPrizeTiers.size()> counted{};
  std::array<int, 6> front{};
  for (int number = 0; number < kFrontCombinations; ++number) {
    // Digits are filled from the last place backwards, so small numbers keep their leading zeros:
    // 42 becomes 0 0 0 0 4 2.
    for (int p = 5, rest = number; p >= 0; --p, rest /= 10)
      front[static_cast<std::size_t>(p)] = rest % 10;
    for (int back = 0; back < kBackNumberCount; ++back) {
      // A ticket without a prize yields an empty result and is not counted. A winning one is
      // counted once, under the single tier that grade returns, so the tier counts never overlap.
      if (const auto rule = grade(front, back, kDraw, kDrawBack)) ++counted[tier_index(rule->tier)];
    }
  }

  const PrizeOdds odds = prize_odds();
  std::int64_t any = 0;
  for (const PrizeTier tier : kPrizeTiers) {
    const TierOdds& row = odds.tiers[tier_index(tier)];
    EXPECT_EQ(row.tier, tier);
    EXPECT_EQ(row.winning_tickets, counted[tier_index(tier)]) << facts(tier).name;
    EXPECT_DOUBLE_EQ(row.probability,
                     static_cast<double>(counted[tier_index(tier)]) / kTicketCount);
    // Summed from the brute-force counts rather than from the rows of prize_odds, so the total
    // checked below stays independent of it.
    any += counted[tier_index(tier)];
  }
  EXPECT_EQ(odds.any_prize_tickets, any);
}

TEST(PrizeOdds, KnownFiguresOfTheTable) {
  const PrizeOdds odds = prize_odds();
  EXPECT_EQ(odds.tiers[0].winning_tickets, 1);               // 6+1
  EXPECT_EQ(odds.tiers[1].winning_tickets, 14);              // 6+0
  // One of six positions is wrong, with nine wrong digits to choose from.
  EXPECT_EQ(odds.tiers[2].winning_tickets, 54);              // 5+1: 6·9
  // 54·14 pairs five right digits with a wrong back number; 15·81 is two wrong positions out of
  // six, nine digits each. Together 1971.
  EXPECT_EQ(odds.tiers[3].winning_tickets, 54 * 14 + 1215);  // 5+0, 4+1: 15·81
  // Fixed prizes: 3000·54 + 500·1971 + 30·(1215·14 + 20·729) + 5·(20·729·14 + 15·6561 + 6·59049 +
  // 531441)
  const double fixed = 3000.0 * 54 + 500.0 * 1971 + 30.0 * (1215 * 14 + 14580) +
                       5.0 * (204120 + 98415 + 354294 + 531441);
  // The sum is 8,036,550 yuan over 15,000,000 tickets, about 0.536 yuan a ticket. The two highest
  // tiers have no term in it.
  EXPECT_DOUBLE_EQ(odds.expected_fixed_return_yuan, fixed / kTicketCount);
  EXPECT_DOUBLE_EQ(odds.expected_return_share, fixed / kTicketCount / 2);
}

// Every draw of a digit game, as its digits.
std::vector<std::vector<int>> every_draw(const Game& game) {
  std::vector<std::vector<int>> draws;
  for (std::int64_t n = 0; n < game.ticket_count; ++n) {
    std::vector<int> digits(static_cast<std::size_t>(game.digits));
    std::int64_t rest = n;
    // Walking from the last digit to the first pads with zeros: with five digits, n = 41 gives 0 0
    // 0 4 1.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, rest /= 10) {
      *it = static_cast<int>(rest % 10);
    }
    draws.push_back(std::move(digits));
  }
  return draws;
}

// Recounted over every draw for every ticket of each play: each 组三 and 组六 ticket (read from
// the widest 复式) and a 直选 ticket win on as many draws as the odds say, and the expected
// return is the prize times that share.
TEST(PlayOdds, RecountOverEveryDraw) {
  for (const Game* game : {&kPl5Game, &kPl3Game, &kFc3dGame}) {
    SCOPED_TRACE(game->code);
    const std::vector<std::vector<int>> draws = every_draw(*game);
    const std::vector<PlayOdds> odds = play_odds(*game);
    ASSERT_EQ(odds.size(), game->plays.size());
    for (const PlayOdds& play : odds) {
      // The group plays list all ten digits so that the reader expands them into many tickets; the
      // direct play needs one line of the game's own length.
      const char* line = play.type == PlayType::group_three ? "组三 0123456789"
                         : play.type == PlayType::group_six ? "组六 0123456789"
                         : game->digits == 5                ? "9 0 4 4 1"
                                                            : "4 4 1";
      const DigitLineReading reading = read_digit_ticket_line(line, *game);
      // Without this check a line that could not be read would skip the loop below and pass
      // unnoticed.
      ASSERT_FALSE(reading.tickets.empty()) << line;
      for (const DigitTicket& ticket : reading.tickets) {
        std::int64_t wins = 0;
        // A prize of another play type does not count as a win here.
        for (const auto& drawn : draws) wins += digit_prize(ticket, drawn) == play.type ? 1 : 0;
        ASSERT_EQ(wins, play.winning_draws) << normal_form(ticket);
      }
      EXPECT_DOUBLE_EQ(play.probability,
                       static_cast<double>(play.winning_draws) / static_cast<double>(draws.size()));
      EXPECT_DOUBLE_EQ(play.expected_return_yuan,
                       play.probability * static_cast<double>(play.prize_yuan));
      EXPECT_DOUBLE_EQ(play.expected_return_share, play.expected_return_yuan / 2);
    }
  }
  const std::vector<PlayOdds> three = play_odds(kPl3Game);
  EXPECT_EQ(three[0].winning_draws, 1);
  // A pair and a single digit can be drawn in three orders (441, 414, 144), three different digits
  // in six.
  EXPECT_EQ(three[1].winning_draws, 3);
  EXPECT_EQ(three[2].winning_draws, 6);
  // One winning draw in 1,000 makes this a prize of 1,040 yuan; the five-digit game below has one
  // in 100,000 for 100,000 yuan.
  EXPECT_DOUBLE_EQ(three[0].expected_return_yuan, 1.04);
  EXPECT_DOUBLE_EQ(play_odds(kPl5Game)[0].expected_return_yuan, 1.0);
}

}  // namespace
}  // namespace tarvelio
