// SPDX-License-Identifier: GPL-3.0-or-later
// Tickets graded against a whole history: the same wins as grading each play alone, only
// current-rule draws counted, the expectations of random tickets, and the best wins kept few.
#include "analysis/ticket_history.h"

#include "analysis/odds.h"
#include "core/stop_check.h"
#include "support/random_draws.h"

#include <gtest/gtest.h>

#include <random>
#include <stop_token>

namespace tarvelio {
namespace {

std::vector<Ticket> random_tickets(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Ticket> tickets(count);
  for (Ticket& ticket : tickets) {
    for (int& digit : ticket.front_numbers) digit = static_cast<int>(random() % 10);
    ticket.back_number = static_cast<int>(random() % 15);
  }
  return tickets;
}

// Random tickets against random draws, one of which is a ticket itself, agree with grading each
// play on its own.
TEST(TicketHistory, AgreesWithGradingEveryPlayAlone) {
  const std::vector<Ticket> tickets = random_tickets(300, 7);
  std::vector<DrawRecord> draws = test::uniform_random_draws(500, 11, 26500);
  for (int i = 0; i < 6; ++i) draws[17].front_numbers[i] = tickets[5].front_numbers[i];
  draws[17].back_number = tickets[5].back_number;

  const TicketHistory history = grade_against_history(tickets, draws);
  std::array<std::uint64_t, kPrizeTiers.size()> wins{};
  std::uint64_t best = 0;
  for (const Ticket& ticket : tickets) {
    for (const DrawRecord& draw : draws) {
      std::array<std::int64_t, 6> front{};
      for (int i = 0; i < 6; ++i) front[i] = ticket.front_numbers[i];
      const auto rule =
          grade(front, std::int64_t{ticket.back_number}, draw.front_numbers, draw.back_number);
      if (!rule) continue;
      ++wins[tier_index(rule->tier)];
      if (rule->tier <= PrizeTier::fourth) ++best;
    }
  }
  EXPECT_EQ(history.wins, wins);
  EXPECT_EQ(history.best_win_count, best);
  EXPECT_EQ(history.plays(), 150'000u);
  EXPECT_EQ(history.cost_yuan, 300'000u);
  ASSERT_FALSE(history.best_wins.empty());
  EXPECT_EQ(history.best_wins.front(), (HistoryWin{5, 17, PrizeTier::first, 6, true}));

  const PrizeOdds odds = prize_odds();
  for (const TierOdds& tier : odds.tiers) {
    EXPECT_DOUBLE_EQ(history.expected_wins[tier_index(tier.tier)], 150'000 * tier.probability);
  }
  EXPECT_DOUBLE_EQ(history.expected_fixed_prizes_yuan, 150'000 * odds.expected_fixed_return_yuan);
  EXPECT_EQ(history.fixed_prizes_yuan, wins[2] * 3000 + wins[3] * 500 + wins[4] * 30 + wins[5] * 5);
  EXPECT_EQ(history.floating_wins, wins[0] + wins[1]);
}

TEST(TicketHistory, OnlyDrawsUnderTodaysRulesCount) {
  const Ticket ticket{{1, 2, 3, 4, 5, 6}, 7};
  const std::vector<DrawRecord> draws{
      {"21002", Date{2021, 1, 3}, {1, 2, 3, 4, 5, 6}, 7},
      {"21001", Date{2021, 1, 1}, {1, 2, 3, 4, 5, 6}, 15},    // no such back number
      {"20100", Date{2020, 10, 13}, {1, 2, 3, 4, 5, 16}, 7},  // nor front digit
      {"20099", Date{2020, 10, 11}, {1, 2, 3, 4, 5, 6}, 7},   // the earlier rules
  };
  const TicketHistory history = grade_against_history({ticket}, draws);
  EXPECT_EQ(history.draws, std::vector<std::size_t>{0});
  EXPECT_EQ(history.draws_breaking_rules, 2u);
  EXPECT_EQ(history.earlier_draws, 1u);
  EXPECT_EQ(history.wins[tier_index(PrizeTier::first)], 1u);
  EXPECT_EQ(history.plays(), 1u);

  const TicketHistory none = grade_against_history({}, draws);
  EXPECT_EQ(none.plays(), 0u);
  EXPECT_EQ(none.wins, (std::array<std::uint64_t, 6>{}));
}

// A made history of one draw repeated gives every play a first prize; only the best few are
// kept, newest date first, then by ticket.
TEST(TicketHistory, KeepsOnlyTheBestFewWins) {
  std::vector<DrawRecord> draws;
  for (int day = 1; day <= 28; ++day) {
    draws.push_back({"210" + std::to_string(day), Date{2021, 2, day}, {0, 0, 0, 0, 0, 0}, 0});
  }
  const std::vector<Ticket> tickets(100, Ticket{{0, 0, 0, 0, 0, 0}, 0});
  const TicketHistory history = grade_against_history(tickets, draws);
  EXPECT_EQ(history.best_win_count, 2800u);
  ASSERT_EQ(history.best_wins.size(), TicketHistory::kKeptBestWins);
  for (std::size_t i = 0; i < history.best_wins.size(); ++i) {
    EXPECT_EQ(history.best_wins[i], (HistoryWin{i, 27, PrizeTier::first, 6, true}));
  }
}

TEST(TicketHistory, AStopRequestEndsTheGrading) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(
      static_cast<void>(grade_against_history(
          random_tickets(100, 1), test::uniform_random_draws(10, 1, 26010), stop.get_token())),
      Stopped);
}

}  // namespace
}  // namespace tarvelio
