// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/odds.h"

#include "core/ticket.h"

namespace tarvelio {

namespace {

// Counts winning tickets in whole numbers and divides by the number of tickets only at the end.
// power and choose feed tickets_meeting, which prize_odds sums over the rules of each tier;
// play_odds does the like for a game's plays, from winning_draws.
constexpr std::int64_t power(std::int64_t base, int exponent) {
  std::int64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

// Each division is exact, as step i leaves C(n−k+i, i): choose(6, 2) goes 5, then 5·6/2 = 15.
constexpr std::int64_t choose(int n, int k) {
  std::int64_t result = 1;
  for (int i = 1; i <= k; ++i) result = result * (n - k + i) / i;
  return result;
}

}  // namespace

// Counts exact matches only: five front digits without the back number give 6·9·14 = 756.
std::int64_t tickets_meeting(const PrizeRule& rule) {
  const int missed = kFrontDigitCount - rule.front_matched;
  const std::int64_t fronts = choose(kFrontDigitCount, rule.front_matched) * power(9, missed);
  return fronts * (rule.back_matched ? 1 : kBackNumberCount - 1);
}

PrizeOdds prize_odds() {
  PrizeOdds odds{};
  for (const PrizeTier tier : kPrizeTiers) odds.tiers[tier_index(tier)].tier = tier;
  std::int64_t fixed_yuan_total = 0;
  for (const PrizeRule& rule : kPrizeRules) {
    const std::int64_t count = tickets_meeting(rule);
    odds.tiers[tier_index(rule.tier)].winning_tickets += count;
    // A rule fixes the exact match count, so two different rules never share a ticket and the sum
    // counts none twice.
    odds.any_prize_tickets += count;
    fixed_yuan_total += count * facts(rule.tier).fixed_yuan;
  }
  for (TierOdds& tier : odds.tiers) {
    tier.probability = static_cast<double>(tier.winning_tickets) / kTicketCount;
  }
  odds.any_prize_probability = static_cast<double>(odds.any_prize_tickets) / kTicketCount;
  odds.expected_fixed_return_yuan = static_cast<double>(fixed_yuan_total) / kTicketCount;
  odds.expected_return_share = odds.expected_fixed_return_yuan / kTicketPriceYuan;
  return odds;
}

std::vector<PlayOdds> play_odds(const Game& game) {
  std::vector<PlayOdds> odds;
  for (const PlayPrize& play : game.plays) {
    const std::int64_t winning = winning_draws(play.type);
    const double probability =
        static_cast<double>(winning) / static_cast<double>(game.ticket_count);
    const double expected = probability * static_cast<double>(play.yuan);
    odds.push_back(PlayOdds{play.type, winning, probability, play.yuan, expected,
                            expected / kTicketPriceYuan});
  }
  return odds;
}

}  // namespace tarvelio
