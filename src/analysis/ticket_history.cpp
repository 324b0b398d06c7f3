// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ticket_history.h"

#include "analysis/odds.h"
#include "core/rule_era.h"
#include "core/stop_check.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace tarvelio {

namespace {

// A play's outcome as one small number: front positions matched times two, plus one when the
// back number matched. 9 (4+1) and above is fourth tier or better.
constexpr int kOutcomes = (kFrontDigitCount + 1) * 2;
constexpr int kFirstBestOutcome = 4 * 2 + 1;

// Decodes each outcome back into its two parts (11 is 5 front digits plus the back number) and
// asks prize_rule for the tier. An outcome that wins nothing stays nullopt, so a reader has to
// test the entry before using it.
constexpr std::array<std::optional<PrizeTier>, kOutcomes> outcome_tiers() {
  std::array<std::optional<PrizeTier>, kOutcomes> tiers{};
  for (int outcome = 0; outcome < kOutcomes; ++outcome) {
    if (const auto rule = prize_rule(outcome / 2, outcome % 2 == 1)) tiers[outcome] = rule->tier;
  }
  return tiers;
}
constexpr auto kOutcomeTiers = outcome_tiers();
// These two checks pin the boundary at compile time: 9 (4+1) is fourth tier and 8 (4+0) is fifth.
// A change to the prize rules that moves it stops the build instead of misfiling wins.
static_assert(kOutcomeTiers[kFirstBestOutcome] == PrizeTier::fourth);
static_assert(kOutcomeTiers[kFirstBestOutcome - 1] == PrizeTier::fifth);

// The graded draws position by position, one byte a digit, so that comparing one ticket with
// all of them is a run of byte compares the compiler can vectorise.
struct DrawColumns {
  std::array<std::vector<std::uint8_t>, kFrontDigitCount> front;
  std::vector<std::uint8_t> back;
};

// Slot d of every column belongs to draw graded[d], not draws[d]; a win found at d has to be
// mapped back through that list. The narrowing to a byte relies on graded_against having already
// dropped draws with numbers outside the rules.
DrawColumns columns_of(const std::vector<DrawRecord>& draws,
                       const std::vector<std::size_t>& graded) {
  DrawColumns columns;
  for (auto& position : columns.front) position.reserve(graded.size());
  columns.back.reserve(graded.size());
  for (const std::size_t index : graded) {
    const DrawRecord& draw = draws[index];
    for (int i = 0; i < kFrontDigitCount; ++i) {
      columns.front[i].push_back(static_cast<std::uint8_t>(draw.front_numbers[i]));
    }
    columns.back.push_back(static_cast<std::uint8_t>(draw.back_number));
  }
  return columns;
}

}  // namespace

bool graded_against(const DrawRecord& draw) {
  return rule_era(draw.date) == RuleEra::current &&
         draw_follows_rules(RuleEra::current, draw.front_numbers, draw.back_number);
}

TicketHistory grade_against_history(const std::vector<Ticket>& tickets,
                                    const std::vector<DrawRecord>& draws, std::stop_token stop) {
  StopCheck check(std::move(stop), 64);
  TicketHistory history;
  history.tickets = tickets.size();
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const DrawRecord& draw = draws[i];
    if (graded_against(draw)) {
      history.draws.push_back(i);
    } else if (rule_era(draw.date) != RuleEra::current) {
      ++history.earlier_draws;
    } else {
      ++history.draws_breaking_rules;
    }
  }

  const DrawColumns columns = columns_of(draws, history.draws);
  const std::size_t count = history.draws.size();
  std::vector<std::uint8_t> outcome(count);
  std::array<std::uint64_t, kOutcomes> outcomes{};
  // Within a tier the newest draw first, by date, whatever order the list is in.
  const auto better = [&draws](const HistoryWin& a, const HistoryWin& b) {
    const Date& a_date = draws[a.draw].date;
    const Date& b_date = draws[b.draw].date;
    // The two dates are swapped between the sides, which makes the later date sort first while
    // tier, draw and ticket ascend. The indexes at the end settle every tie, so the order does not
    // depend on when the list is trimmed.
    return std::tie(a.tier, b_date, a.draw, a.ticket) < std::tie(b.tier, a_date, b.draw, b.ticket);
  };
  std::vector<HistoryWin> best;
  // Only the best few are kept, however many there are (a made history of equal draws can give
  // one a play).
  const auto keep_best = [&] {
    const std::size_t kept = std::min(best.size(), TicketHistory::kKeptBestWins);
    std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(kept), best.end(),
                      better);
    best.resize(kept);
  };
  for (std::size_t t = 0; t < tickets.size(); ++t) {
    check();
    const Ticket& ticket = tickets[t];
    const auto back = static_cast<std::uint8_t>(ticket.back_number);
    // Assigning here, not adding, clears what the previous ticket left in the buffer, so this loop
    // must run before the front digits add their twos. Four front matches and the back number give
    // 1 + 4 * 2 = 9.
    for (std::size_t d = 0; d < count; ++d) outcome[d] = columns.back[d] == back ? 1 : 0;
    for (int i = 0; i < kFrontDigitCount; ++i) {
      const auto digit = static_cast<std::uint8_t>(ticket.front_numbers[i]);
      const std::uint8_t* drawn = columns.front[i].data();
      for (std::size_t d = 0; d < count; ++d) outcome[d] += drawn[d] == digit ? 2 : 0;
    }
    for (std::size_t d = 0; d < count; ++d) {
      ++outcomes[outcome[d]];
      if (outcome[d] >= kFirstBestOutcome) {
        ++history.best_win_count;
        best.push_back(HistoryWin{t, history.draws[d], *kOutcomeTiers[outcome[d]], outcome[d] / 2,
                                  outcome[d] % 2 == 1});
        // Trimming at 64 times the kept number bounds the memory and keeps sorting rare. A win
        // dropped here already has 20 better ones ahead of it, so no later win can bring it back.
        if (best.size() >= 64 * TicketHistory::kKeptBestWins) keep_best();
      }
    }
  }
  // Still needed when no trim took place, since wins are collected in ticket order.
  keep_best();
  history.best_wins = std::move(best);

  for (int o = 0; o < kOutcomes; ++o) {
    // Several outcomes can share a tier, hence the sum.
    if (kOutcomeTiers[o]) history.wins[tier_index(*kOutcomeTiers[o])] += outcomes[o];
  }
  const PrizeOdds odds = prize_odds();
  const auto plays = static_cast<double>(history.plays());
  for (const TierOdds& tier : odds.tiers) {
    const std::size_t i = tier_index(tier.tier);
    history.expected_wins[i] = plays * tier.probability;
    history.fixed_prizes_yuan +=
        history.wins[i] * static_cast<std::uint64_t>(facts(tier.tier).fixed_yuan);
    // A fixed prize of 0 marks a floating tier, which therefore added nothing to the sum above.
    if (facts(tier.tier).fixed_yuan == 0) {
      history.floating_wins += history.wins[i];
      history.expected_floating_wins += history.expected_wins[i];
    }
  }
  history.cost_yuan = history.plays() * kTicketPriceYuan;
  history.expected_fixed_prizes_yuan = plays * odds.expected_fixed_return_yuan;

  return history;
}

}  // namespace tarvelio
