// SPDX-License-Identifier: GPL-3.0-or-later
// How a set of tickets would have done had it been played in every draw under today's rules:
// the wins per prize tier beside the number that as many uniformly random tickets would win on
// average, the best wins, and the fixed prizes against the cost of playing them all.
#pragma once

#include "core/prize_tier.h"
#include "core/ticket.h"
#include "history/draw_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace tarvelio {

// One win of fourth tier or better: which ticket, in which draw.
struct HistoryWin {
  std::size_t ticket = 0;  // index into the tickets
  std::size_t draw = 0;    // index into the draw list
  PrizeTier tier = PrizeTier::sixth;
  int front_matched = 0;
  bool back_matched = false;

  friend bool operator==(const HistoryWin&, const HistoryWin&) = default;
};

struct TicketHistory {
  std::uint64_t tickets = 0;
  // The draws graded against: those from 2020-10-13 on whose numbers follow today's rules,
  // as indexes into the draw list, in its order.
  std::vector<std::size_t> draws;
  std::uint64_t draws_breaking_rules = 0;  // from 2020-10-13 on, left out
  std::uint64_t earlier_draws = 0;         // under the earlier rules, left out

  std::array<std::uint64_t, kPrizeTiers.size()> wins{};
  // What as many uniformly random tickets would win in as many draws, on average.
  std::array<double, kPrizeTiers.size()> expected_wins{};

  // Fourth tier and better: the first kKeptBestWins in order of tier, then date (newest first),
  // then ticket; best_win_count counts all of them.
  static constexpr std::size_t kKeptBestWins = 20;
  std::vector<HistoryWin> best_wins;
  std::uint64_t best_win_count = 0;

  std::uint64_t cost_yuan = 0;          // every ticket in every draw, 2 元 each
  std::uint64_t fixed_prizes_yuan = 0;  // the third to sixth tiers' fixed prizes won
  double expected_fixed_prizes_yuan = 0;
  std::uint64_t floating_wins = 0;  // first and second tier: no fixed amount
  double expected_floating_wins = 0;

  std::uint64_t plays() const { return tickets * draws.size(); }
};

// Whether a draw is one the tickets are graded against: from 2020-10-13 on, with numbers that
// follow today's rules.
bool graded_against(const DrawRecord& draw);

// Grades every ticket against every current-rule draw of `draws`. Polls `stop` (throws Stopped).
TicketHistory grade_against_history(const std::vector<Ticket>& tickets,
                                    const std::vector<DrawRecord>& draws,
                                    std::stop_token stop = {});

}  // namespace tarvelio
