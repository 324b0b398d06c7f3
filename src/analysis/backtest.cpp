// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/backtest.h"

#include "analysis/draw_numbering.h"
#include "analysis/odds.h"
#include "analysis/parameter_texts.h"
#include "analysis/qxc_prediction_module.h"
#include "core/portable_math.h"
#include "core/qxc_core_algorithm.h"
#include "core/rule_era.h"
#include "core/stop_check.h"
#include "core/ticket.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <unordered_map>

namespace tarvelio {

namespace {

// The difference counts of a sliding window of consecutive pairs. Pair j joins entries j and
// j + 1 (entries newest first), so a smaller j is a newer pair. Each difference keeps its count
// and its newest pair, which orders equal counts as a scan from the newest pair meets them.
class WindowCounts {
 public:
  WindowCounts(Rounding rounding, const Game& game) : rounding_(rounding), game_(&game) {}

  void add(std::int64_t difference, std::int64_t pair) {
    Slot& slot = slots_[round_half_up(difference, rounding_, *game_)];
    ++slot.count;
    slot.newest_pair = pair;  // pairs join newest last
  }

  // Only the oldest pair of the window leaves, so the newest pair of its difference stays.
  void remove(std::int64_t difference) {
    const auto found = slots_.find(round_half_up(difference, rounding_, *game_));
    if (found != slots_.end() && --found->second.count == 0) slots_.erase(found);
  }

  // The differences whose count meets the condition, count descending, equal counts newest first.
  FrequentAbsoluteValues kept(const PredictionCondition& condition, StopCheck& check) const {
    std::vector<std::pair<std::int64_t, const Slot*>> chosen;
    for (const auto& [difference, slot] : slots_) {
      check();
      if (condition.keeps(slot.count)) chosen.emplace_back(difference, &slot);
    }
    std::sort(chosen.begin(), chosen.end(), check.polling([](const auto& a, const auto& b) {
      if (a.second->count != b.second->count) return a.second->count > b.second->count;
      return a.second->newest_pair < b.second->newest_pair;
    }));
    FrequentAbsoluteValues values;
    values.reserve(chosen.size());
    for (const auto& [difference, slot] : chosen) values.emplace_back(difference, slot->count);
    return values;
  }

 private:
  struct Slot {
    std::int64_t count = 0;
    std::int64_t newest_pair = 0;
  };
  Rounding rounding_;
  const Game* game_;
  std::unordered_map<std::int64_t, Slot> slots_;
};

std::int64_t pair_difference(const std::vector<int>& numbers, std::int64_t pair) {
  const std::int64_t newer = numbers[static_cast<std::size_t>(pair)];
  const std::int64_t older = numbers[static_cast<std::size_t>(pair + 1)];
  return newer > older ? newer - older : older - newer;
}

double log_binomial_pmf(std::int64_t n, std::int64_t k, double log_p, double log_q) {
  const auto nd = static_cast<double>(n);
  const auto kd = static_cast<double>(k);
  return portable::lgamma(nd + 1) - portable::lgamma(kd + 1) - portable::lgamma(nd - kd + 1) +
         kd * log_p + (nd - kd) * log_q;
}

}  // namespace

std::int64_t binomial_quantile(std::int64_t n, double p, double q) {
  if (n <= 0 || p <= 0) return 0;
  if (p >= 1) return n;
  const double log_p = portable::log(p);
  const double log_q = portable::log1p(-p);
  double cumulative = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    cumulative += portable::exp(log_binomial_pmf(n, k, log_p, log_q));
    if (cumulative >= q) return k;
  }
  return n;
}

BacktestResult run_backtest(const std::vector<DrawRecord>& draws,
                            const BacktestParameters& parameters, const Game& game) {
  std::ostream quiet(nullptr);  // the engines' progress lines are not wanted here
  StopCheck check(parameters.stop);
  const auto converter = std::make_shared<const QXCSequenceNumberConverter>(quiet, game);

  // The steps need only the sequence numbers of the numbered draws and, for the draws they
  // predict, the draw itself; no copy of every issue text.
  const auto wanted =
      std::clamp<std::int64_t>(parameters.steps, 0, static_cast<std::int64_t>(draws.size()));
  std::vector<int> numbers;
  // By the index of `numbers`, from the newest to the oldest target: the draw where it is a
  // target, null where it follows the earlier rules (the prize table is not theirs).
  std::vector<const DrawRecord*> predicted;
  std::int64_t targets = 0;
  numbers.reserve(draws.size());
  for_each_numbered_draw(draws, *converter, [&](const DrawRecord& draw, int number) {
    check();
    numbers.push_back(number);
    if (targets == wanted) return;
    const bool target = !game.eras || rule_era(draw.date) == RuleEra::current;
    predicted.push_back(target ? &draw : nullptr);
    if (target) ++targets;
  });
  while (!predicted.empty() && predicted.back() == nullptr) predicted.pop_back();

  BacktestResult result;
  result.game = &game;
  for (const PrizeTier tier : kPrizeTiers) result.tiers[tier_index(tier)].tier = tier;
  const auto total = static_cast<std::int64_t>(numbers.size());
  result.steps = targets;
  result.steps_asked = std::max<std::int64_t>(parameters.steps, 0);
  result.limited_by_rules = targets < std::min(result.steps_asked, total);
  const std::int64_t last_pair = total - 2;  // the oldest pair
  const std::int64_t period =
      period_limit(parameters.period).value_or(std::numeric_limits<std::int64_t>::max());
  const PredictionCondition condition(parameters.condition);
  const std::int64_t max_predictions = max_predictions_meant(parameters.max_predictions);

  // The window of the first step (target `first`): pairs first + 1 to first + period, added
  // oldest first.
  WindowCounts counts(parameters.rounding, game);
  const auto first = static_cast<std::int64_t>(predicted.size()) - 1;  // the oldest target
  auto window_end = [&](std::int64_t target) {  // the oldest pair a step counts
    return period > last_pair - target ? last_pair : target + period;
  };
  for (std::int64_t pair = window_end(first); pair > first; --pair) {
    check();
    counts.add(pair_difference(numbers, pair), pair);
  }
  // The suffixes that the draws before the first step used; each step adds the draw before it.
  const int suffix_digits = random_suffix_digits(parameters.rounding, game);
  std::optional<UsedSuffixes> used;
  if (suffix_digits > 0) {
    used.emplace(suffix_digits);
    for (std::int64_t older = first + 1; older < total; ++older) {
      check();
      used->add(numbers[static_cast<std::size_t>(older)]);
    }
  }

  std::array<double, kPrizeTiers.size()> chance{};
  const PrizeOdds odds = prize_odds();
  for (const TierOdds& tier : odds.tiers) chance[tier_index(tier.tier)] = tier.probability;
  // A digit game's predicted tickets are 直选 tickets, its table's first play.
  const PlayOdds straight =
      game.plays.empty() ? PlayOdds{PlayType::straight, 0, 0, 0, 0, 0} : play_odds(game).front();

  result.per_step.reserve(static_cast<std::size_t>(result.steps));
  for (std::int64_t target = first; target >= 0; --target) {
    check.now();
    if (target < first) {
      // One step newer: the pair just before the old target joins, the oldest pair may leave.
      const std::int64_t joining = target + 1;
      if (joining <= last_pair) counts.add(pair_difference(numbers, joining), joining);
      if (period <= last_pair - joining) counts.remove(pair_difference(numbers, joining + period));
      if (used) used->add(numbers[static_cast<std::size_t>(joining)]);
    }
    if (predicted[static_cast<std::size_t>(target)] == nullptr) continue;
    const DrawRecord& draw = *predicted[static_cast<std::size_t>(target)];
    BacktestStep step{draw.issue, 0, 0, 0};
    if (result.per_step.empty()) result.first_year = draw.date.year;
    const auto history =
        std::span<const int>(numbers).subspan(static_cast<std::size_t>(target + 1));
    if (history.size() >= 2) {
      const FrequentAbsoluteValues kept = counts.kept(condition, check);
      if (!kept.empty()) {
        const auto seed = parameters.seed
                              ? std::optional<std::uint64_t>(
                                    *parameters.seed + static_cast<std::uint64_t>(first - target))
                              : std::nullopt;
        const QXCPredictionAnalyzer predictor(converter, quiet, seed, parameters.stop);
        const auto tickets = predictor.predict_next_lottery_numbers(
            history.front(), kept, ">=3", max_predictions, parameters.rounding,
            used ? HistoricalSequences(*used) : HistoricalSequences(history));
        if (!game.plays.empty()) {
          const auto digits = static_cast<std::size_t>(game.digits);
          for (const PredictedTicket& ticket : tickets) {
            check();
            if (!std::equal(ticket.front_numbers.begin(), ticket.front_numbers.begin() + digits,
                            draw.front_numbers.begin())) {
              continue;
            }
            ++step.any_prize;
            step.fixed_prize_yuan += straight.prize_yuan;
          }
        } else {
          // A numbered draw's numbers are digits, so they fit a ticket.
          Ticket actual;
          for (std::size_t i = 0; i < actual.front_numbers.size(); ++i) {
            actual.front_numbers[i] = static_cast<int>(draw.front_numbers[i]);
          }
          actual.back_number = static_cast<int>(draw.back_number);
          for (const PredictedTicket& ticket : tickets) {
            check();
            const auto rule = grade(ticket.front_numbers, ticket.back_number, actual.front_numbers,
                                    actual.back_number);
            if (!rule) continue;
            ++result.tiers[tier_index(rule->tier)].won;
            ++step.any_prize;
            step.fixed_prize_yuan += facts(rule->tier).fixed_yuan;
          }
        }
        step.tickets = static_cast<std::int64_t>(tickets.size());
      }
    }
    result.tickets += step.tickets;
    result.fixed_prize_yuan += step.fixed_prize_yuan;
    result.any_prize += step.any_prize;
    result.per_step.push_back(std::move(step));
  }

  const auto tickets = static_cast<double>(result.tickets);
  double any_prize_probability = odds.any_prize_probability;
  result.expected_fixed_prize_yuan = tickets * odds.expected_fixed_return_yuan;
  if (game.plays.empty()) {
    for (BacktestTier& tier : result.tiers) {
      tier.expected = tickets * chance[tier_index(tier.tier)];
    }
  } else {
    any_prize_probability = straight.probability;
    result.expected_fixed_prize_yuan = tickets * straight.expected_return_yuan;
    result.plays.push_back({straight.type, result.any_prize, tickets * straight.probability});
  }
  result.cost_yuan = result.tickets * kTicketPriceYuan;
  result.return_rate = result.cost_yuan > 0 ? static_cast<double>(result.fixed_prize_yuan) /
                                                  static_cast<double>(result.cost_yuan)
                                            : 0.0;
  result.expected_any_prize = tickets * any_prize_probability;
  result.any_prize_range = {binomial_quantile(result.tickets, any_prize_probability, 0.025),
                            binomial_quantile(result.tickets, any_prize_probability, 0.975)};
  result.verdict = result.any_prize < result.any_prize_range.first ? BacktestVerdict::below_random
                   : result.any_prize > result.any_prize_range.second
                       ? BacktestVerdict::above_random
                       : BacktestVerdict::like_random;
  return result;
}

}  // namespace tarvelio
