// SPDX-License-Identifier: GPL-3.0-or-later
// A walk-forward test of the prediction: for each of the most recent draws, the tickets that the
// draws before it would have produced, graded against the draw that followed, beside what the
// same number of uniformly random tickets would win.
#pragma once

#include "core/game.h"
#include "core/prize_tier.h"
#include "core/rounding.h"
#include "history/draw_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

struct BacktestParameters {
  std::int64_t steps = 100;
  std::optional<std::int64_t> period;  // pairs of draws counted; all when absent or not positive
  Rounding rounding = Rounding::ten_thousand;
  std::string condition = ">=8";       // read as PredictionCondition reads it
  std::int64_t max_predictions = 100;  // as max_predictions_meant reads it: 0 means 100
  std::optional<std::uint64_t> seed;   // for repeatable random suffixes
  std::stop_token stop;                // once requested, the backtest throws Stopped
};

struct BacktestTier {
  PrizeTier tier;
  std::int64_t won = 0;
  double expected = 0;  // for as many uniformly random tickets
};

// A play of a fixed-prize game: the predicted tickets' wins, and what as many random tickets of
// the play would win.
struct BacktestPlay {
  PlayType type;
  std::int64_t won = 0;
  double expected = 0;
};

struct BacktestStep {
  std::string issue;  // of the draw predicted
  std::int64_t tickets = 0;
  std::int64_t fixed_prize_yuan = 0;
  std::int64_t any_prize = 0;
};

enum class BacktestVerdict { like_random, above_random, below_random };

struct BacktestResult {
  std::int64_t steps = 0;
  std::int64_t steps_asked = 0;
  // Fewer steps ran than were asked because draws under the earlier rules are never targets
  // (the prize table grades draws of the current rules only).
  bool limited_by_rules = false;
  std::int64_t tickets = 0;
  const Game* game = &kQxcGame;
  std::array<BacktestTier, kPrizeTiers.size()> tiers{};  // 七星彩's tiers
  std::vector<BacktestPlay> plays;  // a fixed-prize game's: the predicted tickets are 直选
  std::int64_t cost_yuan = 0;
  std::int64_t fixed_prize_yuan = 0;
  double expected_fixed_prize_yuan = 0;
  double return_rate = 0;  // fixed prizes / cost; 0 without tickets
  std::int64_t any_prize = 0;
  double expected_any_prize = 0;
  std::pair<std::int64_t, std::int64_t> any_prize_range{};  // central 95 % under random tickets
  BacktestVerdict verdict = BacktestVerdict::like_random;
  std::vector<BacktestStep> per_step;  // oldest first
  int first_year = 0;                  // of the oldest draw predicted; 0 without steps
};

// `draws` newest first. Draws that cannot be numbered are left out, as sequencing leaves them
// out. The steps are the `steps` newest of the rest that follow the current rules (fewer when
// there are fewer), taken oldest first; each numbers, counts and predicts from all the draws
// older than it, earlier-rule ones included, as the prediction does. A digit game's tickets are
// graded by its prize table as 直选 tickets, beside random tickets of that play.
BacktestResult run_backtest(const std::vector<DrawRecord>& draws,
                            const BacktestParameters& parameters, const Game& game = kQxcGame);

// The smallest k with P(X <= k) >= q for X ~ Binomial(n, p).
std::int64_t binomial_quantile(std::int64_t n, double p, double q);

}  // namespace tarvelio
