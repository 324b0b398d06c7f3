// SPDX-License-Identifier: GPL-3.0-or-later
// The exact odds of the prize table for one ticket against any fixed draw, counted over all
// 15,000,000 tickets: with k of the six front positions matched there are C(6,k)·9^(6−k) ways,
// and the back number matches in 1 way or misses in 14.
#pragma once

#include "core/game.h"
#include "core/prize_tier.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelio {

struct TierOdds {
  PrizeTier tier;
  std::int64_t winning_tickets;  // of the 15,000,000
  double probability;            // winning_tickets / 15,000,000
};

struct PrizeOdds {
  std::array<TierOdds, kPrizeTiers.size()> tiers;  // table order
  std::int64_t any_prize_tickets;
  double any_prize_probability;
  // The fixed prizes a 2 元 ticket returns on average, floating tiers counted as 0.
  double expected_fixed_return_yuan;
  double expected_return_share;  // of the 2 元 stake
};

// How many of the 15,000,000 tickets meet `rule` against a fixed draw.
std::int64_t tickets_meeting(const PrizeRule& rule);

PrizeOdds prize_odds();

// One play of a fixed-prize game: of the game's equally likely draws, how many one ticket of the
// play wins on, and what a 2 元 ticket of it returns on average.
struct PlayOdds {
  PlayType type;
  std::int64_t winning_draws;
  double probability;  // winning_draws / the game's draws
  std::int64_t prize_yuan;
  double expected_return_yuan;
  double expected_return_share;  // of the 2 元 stake
};

// Every play of a fixed-prize game, in its table's order.
std::vector<PlayOdds> play_odds(const Game& game);

}  // namespace tarvelio
