// SPDX-License-Identifier: GPL-3.0-or-later
// The walk-forward test against the window's own steps: sequencing, the prediction task and the
// prize check, run by hand on the draws older than each predicted draw.
#include "analysis/backtest.h"
#include "analysis/prediction.h"
#include "support/real_draws.h"
#include "tickets/prize_evaluation.h"
#include "workflow/recording_sink.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace tarvelio {
namespace {

// Draws taken from a few tickets, so that differences repeat and predicted tickets win.
std::vector<DrawRecord> random_history(std::size_t count, unsigned seed) {
  // Issue and date stay blank here and are filled in for each copy. The first and fourth entries
  // differ only in the last front digit, 3 against 4.
  const DrawRecord pool[] = {{"", {}, {7, 6, 2, 9, 1, 3}, 11}, {"", {}, {0, 0, 0, 0, 0, 1}, 0},
                             {"", {}, {1, 2, 3, 4, 5, 6}, 5},  {"", {}, {7, 6, 2, 9, 1, 4}, 11},
                             {"", {}, {1, 3, 5, 7, 9, 1}, 3},  {"", {}, {1, 2, 3, 4, 0, 6}, 6}};
  // The standard fixes the output of mt19937 for a given seed, and the plain remainder below
  // avoids a distribution object, whose results may differ between libraries.
  std::mt19937 random(seed);
  std::vector<DrawRecord> draws(count);
  for (std::size_t i = 0; i < count; ++i) {
    draws[i] = pool[random() % std::size(pool)];
    draws[i].issue = std::to_string(26000 - i);  // newest first
    // The date decides which draws may be predicted, so with this one every draw qualifies until a
    // test overrides it.
    draws[i].date = Date{2026, 1, 1};            // under today's rules
  }
  return draws;
}

struct WindowSteps {
  std::vector<std::int64_t> tickets;  // per step, oldest first
  // Winning tickets per tier summed over all steps, indexed by tier_index. The braces zero the
  // counts, which are only ever incremented.
  std::array<std::int64_t, kPrizeTiers.size()> won{};
};

// Needs steps to be at most draws.size(); beyond that, the iterator to the first older draw would
// pass the end.
WindowSteps by_the_window(const std::vector<DrawRecord>& draws, std::size_t steps,
                          const AnalysisParameters& parameters) {
  std::ostringstream console;
  const EngineSet engines = make_engine_set(console);
  WindowSteps result;
  // The test comes before the decrement, so for 60 steps the body sees targets 59 down to 0 and
  // the unsigned index never wraps inside it. With draws newest first, that is oldest target
  // first.
  for (std::size_t target = steps; target-- > 0;) {
    test::RecordingSink sink;
    // Starts one past the target, so the predicted draw never enters its own history. With 120
    // draws, target 59 leaves 60 older draws and target 0 leaves 119.
    auto older =
        std::make_shared<const std::vector<DrawRecord>>(draws.begin() + target + 1, draws.end());
    run_task(sink, [&] { return sequence_task(older, engines, sink); });
    std::vector<PredictedTicket> tickets;
    // When no sequences were stored, the step still records zero tickets below, which keeps index
    // i the same step here and in per_step.
    if (sink.sequences) predict_task(sink.sequences, engines, parameters, sink, &tickets);
    result.tickets.push_back(static_cast<std::int64_t>(tickets.size()));
    const DrawRecord& actual = draws[target];
    std::array<int, 6> front{};
    for (std::size_t i = 0; i < 6; ++i) front[i] = static_cast<int>(actual.front_numbers[i]);
    for (const PredictedTicket& t : tickets) {
      if (const auto verdict = check_qxc_prize(t.front_numbers, t.back_number, front,
                                               static_cast<int>(actual.back_number))) {
        ++result.won[tier_index(verdict->tier)];
      }
    }
  }
  return result;
}

// period and period_text are one setting in two forms, for the backtest and for the window. They
// must agree in each row; nullopt pairs with the empty text.
struct StepCase {
  const char* name;
  std::optional<std::int64_t> period;
  const char* period_text;
  const char* condition;
  std::int64_t max;
};

TEST(Backtest, WithoutRoundingEqualsTheWindowsStepsOneByOne) {
  const auto draws = random_history(120, 11);
  const StepCase cases[] = {
      {"all draws", std::nullopt, "", ">=2", 50},
      {"period 30", 30, "30", ">=2", 20},
      {"period 1", 1, "1", "1", 100},
      {"exact count", 40, "40", "==2", 7},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    BacktestParameters parameters;
    // Half of the 120 draws, so even the oldest target has 60 older draws, more than the longest
    // period of 40.
    parameters.steps = 60;
    parameters.period = c.period;
    parameters.rounding = Rounding::none;
    parameters.condition = c.condition;
    parameters.max_predictions = c.max;
    const BacktestResult result = run_backtest(draws, parameters);

    AnalysisParameters window;
    window.period_text = c.period_text;
    window.min_text = c.condition;
    window.max_text = std::to_string(c.max);
    window.rounding = Rounding::none;
    const WindowSteps expected = by_the_window(draws, 60, window);

    ASSERT_EQ(result.per_step.size(), expected.tickets.size());
    std::int64_t tickets = 0;
    for (std::size_t i = 0; i < expected.tickets.size(); ++i) {
      EXPECT_EQ(result.per_step[i].tickets, expected.tickets[i]) << "step " << i;
      tickets += expected.tickets[i];
    }
    // Keeps the comparison from passing merely because both sides predicted nothing; the check on
    // won below does the same for prizes.
    EXPECT_GT(tickets, 0);
    EXPECT_EQ(result.tickets, tickets);
    std::int64_t won = 0;
    for (const PrizeTier tier : kPrizeTiers) {
      EXPECT_EQ(result.tiers[tier_index(tier)].won, expected.won[tier_index(tier)])
          << facts(tier).name;
      won += expected.won[tier_index(tier)];
    }
    EXPECT_GT(won, 0);
    // any_prize counts winning tickets, not winning steps: two winners in one step add two.
    EXPECT_EQ(result.any_prize, won);
    EXPECT_EQ(result.cost_yuan, 2 * tickets);
  }
}

TEST(Backtest, TheSameSeedRepeatsARoundedRun) {
  const auto draws = random_history(80, 5);
  BacktestParameters parameters;
  parameters.steps = 30;
  parameters.condition = ">=1";
  parameters.rounding = Rounding::thousand;
  parameters.seed = 42;
  const BacktestResult first = run_backtest(draws, parameters);
  const BacktestResult second = run_backtest(draws, parameters);
  EXPECT_GT(first.tickets, 0);
  EXPECT_EQ(first.any_prize, second.any_prize);
  // Compared step by step, since equal totals could hide wins that fell in different steps.
  for (std::size_t i = 0; i < first.per_step.size(); ++i) {
    EXPECT_EQ(first.per_step[i].fixed_prize_yuan, second.per_step[i].fixed_prize_yuan);
  }
}

TEST(Backtest, StepsBeyondTheHistoryAndStepsWithoutTicketsCount) {
  const auto draws = random_history(5, 3);
  BacktestParameters parameters;
  // Far more than the five draws, so each draw becomes a target, even the oldest, which has
  // nothing older to predict from.
  parameters.steps = 100;
  parameters.rounding = Rounding::none;
  parameters.condition = ">=100";  // nothing is kept
  const BacktestResult result = run_backtest(draws, parameters);
  EXPECT_EQ(result.steps, 5);
  ASSERT_EQ(result.per_step.size(), 5u);
  EXPECT_EQ(result.per_step.front().issue, draws[4].issue);  // oldest first
  EXPECT_EQ(result.tickets, 0);
  // Without tickets the expected range shrinks to 0 to 0, and zero wins lie inside it.
  EXPECT_EQ(result.any_prize_range, (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(result.verdict, BacktestVerdict::like_random);
}

TEST(Backtest, OnlyDrawsUnderTodaysRulesAreTargetsButAllArePredictedFrom) {
  // The 30 oldest of 70 draws follow the earlier rules (back number 0-9).
  auto draws = random_history(70, 17);
  for (std::size_t i = 40; i < draws.size(); ++i) {
    draws[i].date = Date{2020, 10, 11};
    // Brings the pool's 11 down to 1; its other back numbers are already below 10.
    draws[i].back_number %= 10;
  }
  BacktestParameters parameters;
  parameters.rounding = Rounding::none;
  parameters.condition = ">=2";
  parameters.max_predictions = 30;
  AnalysisParameters window;
  window.min_text = ">=2";
  window.max_text = "30";
  window.rounding = Rounding::none;

  // More than the 40 draws that qualify but fewer than all 70, so only the rules can cut the run
  // short.
  parameters.steps = 55;
  const BacktestResult limited = run_backtest(draws, parameters);
  EXPECT_EQ(limited.steps, 40);
  EXPECT_EQ(limited.steps_asked, 55);
  EXPECT_TRUE(limited.limited_by_rules);
  ASSERT_EQ(limited.per_step.size(), 40u);
  EXPECT_EQ(limited.per_step.front().issue, draws[39].issue);
  EXPECT_EQ(limited.per_step.back().issue, draws[0].issue);
  // Each step still predicts from every older draw, the earlier-rule ones included.
  const WindowSteps expected = by_the_window(draws, 40, window);
  // Index i is target 39 - i on both sides.
  for (std::size_t i = 0; i < expected.tickets.size(); ++i) {
    EXPECT_EQ(limited.per_step[i].tickets, expected.tickets[i]) << "step " << i;
  }
  EXPECT_GT(limited.tickets, 0);
  for (const PrizeTier tier : kPrizeTiers) {
    EXPECT_EQ(limited.tiers[tier_index(tier)].won, expected.won[tier_index(tier)]);
  }
  EXPECT_GT(limited.any_prize, 0);

  // Fewer steps than there are targets, and a history too short for the steps: nothing to say.
  parameters.steps = 25;
  const BacktestResult enough = run_backtest(draws, parameters);
  EXPECT_EQ(enough.steps, 25);
  EXPECT_FALSE(enough.limited_by_rules);
  // These ten newest draws all qualify, so 25 steps are cut to 10 by the length of the history and
  // the flag stays false.
  const BacktestResult short_history =
      run_backtest(std::vector<DrawRecord>(draws.begin(), draws.begin() + 10), parameters);
  EXPECT_EQ(short_history.steps, 10);
  EXPECT_FALSE(short_history.limited_by_rules);
}

TEST(Backtest, OnTheRealDrawsTheTargetsStartWithIssue20100) {
  const auto draws = test::real_draws_2019_2021();
  BacktestParameters parameters;
  parameters.steps = 1000;
  // Rounding keeps its default here, so the seed is fixed to make the run repeatable.
  parameters.seed = 1;
  const BacktestResult result = run_backtest(draws, parameters);
  EXPECT_EQ(result.steps,
            static_cast<std::int64_t>(test::kRealDraws - test::kRealEarlierRuleDraws));
  EXPECT_TRUE(result.limited_by_rules);
  ASSERT_FALSE(result.per_step.empty());
  EXPECT_EQ(result.per_step.front().issue, "20100");
  EXPECT_EQ(result.per_step.back().issue, "21151");
}

TEST(Backtest, BinomialRangeHoldsNinetyFivePercent) {
  // Against sums of the exact probabilities for small n.
  for (const std::int64_t n : {1, 10, 100, 1000}) {
    const double p = 0.0814600;  // about the chance of any prize
    const std::int64_t low = binomial_quantile(n, p, 0.025);
    const std::int64_t high = binomial_quantile(n, p, 0.975);
    // coefficient is the binomial coefficient n over k, starting at 1 for k = 0 and updated from
    // its predecessor: for n = 10 it goes 1, 10, 45. At n = 1000 its peak, near 2.7e299, still
    // fits a double, while tiny powers of p just fade to zero.
    double below = 0, upto_high = 0, coefficient = 1;
    for (std::int64_t k = 0; k <= n; ++k) {
      if (k > 0)
        coefficient = coefficient * static_cast<double>(n - k + 1) / static_cast<double>(k);
      const double pk = coefficient * std::pow(p, k) * std::pow(1 - p, n - k);
      // Strict here but inclusive for high, because both ends belong to the range.
      if (k < low) below += pk;
      if (k <= high) upto_high += pk;
    }
    // For n = 1, no win has probability 0.91854, so low must be 0 and high must be 1. Together the
    // two bounds leave more than 0.95 inside the range.
    EXPECT_LT(below, 0.025) << n;
    EXPECT_GE(upto_high, 0.975) << n;
  }
}

}  // namespace
}  // namespace tarvelio
