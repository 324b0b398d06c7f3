// SPDX-License-Identifier: GPL-3.0-or-later
// The walk-forward backtest: 1,000 steps predicting up to 100 tickets each, on a 3,000-draw and
// a 200,000-draw history. Baseline in the same run: one prediction command's engine work (count
// the differences of the whole history, keep, predict) on the same history, so the ratio says
// what 1,000 steps cost in single predictions. Run: build/dev/bench/backtest_bench
#include "analysis/backtest.h"
#include "analysis/count_condition.h"
#include "analysis/qxc_prediction_module.h"

#include "support/random_draws.h"

#include <benchmark/benchmark.h>

#include <map>
#include <sstream>

namespace {

using namespace tarvelio;

// Under today's rules, so every draw can be a target; fixed, so figures compare between runs.
const std::vector<DrawRecord>& history(std::size_t draws) {
  static std::map<std::size_t, std::vector<DrawRecord>> made;
  auto& list = made[draws];
  if (list.empty()) list = test::uniform_random_draws(draws, 2026, 10'000'000);
  return list;
}

void BM_Backtest1000Steps(benchmark::State& state) {
  const auto& draws = history(static_cast<std::size_t>(state.range(0)));
  BacktestParameters parameters;  // the window's defaults: all draws, >=8, ten-thousands
  parameters.steps = 1000;
  parameters.max_predictions = 100;
  parameters.seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(run_backtest(draws, parameters).tickets);
}
BENCHMARK(BM_Backtest1000Steps)->Arg(3'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_OnePrediction(benchmark::State& state) {
  const auto& draws = history(static_cast<std::size_t>(state.range(0)));
  std::ostream quiet(nullptr);
  const auto converter = std::make_shared<const QXCSequenceNumberConverter>(quiet);
  std::vector<SequenceEntry> entries;
  for (const DrawRecord& d : draws) {
    entries.push_back(
        {d.issue, d.date, *converter->encode_to_sequence(d.front_numbers, d.back_number)});
  }
  const QXCAbsoluteValueAnalyzer analyzer(quiet);
  const QXCPredictionAnalyzer predictor(converter, quiet, 1);
  for (auto _ : state) {
    const auto stats = analyzer.analyze_absolute_values(entries, {}, false, true);
    FrequentAbsoluteValues kept;
    for (const auto& pair : stats) {
      if (pair.second >= 8) kept.push_back(pair);
    }
    benchmark::DoNotOptimize(predictor
                                 .predict_next_lottery_numbers(entries.front().sequence_number,
                                                               kept, ">=8", 100, false, true,
                                                               HistoricalSequences(entries))
                                 .size());
  }
}
BENCHMARK(BM_OnePrediction)->Arg(3'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
