// SPDX-License-Identifier: GPL-3.0-or-later
// The long computations of the charts end early once their stop is requested.
#include "analysis/backtest.h"
#include "analysis/difference_distribution.h"
#include "analysis/position_stats.h"
#include "analysis/qxc_prediction_module.h"
#include "core/stop_check.h"
#include "support/random_draws.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

// One computation under test. The same callable runs twice in a test, first without and then with
// a stop requested, so it must build its inputs afresh or leave shared ones unchanged.
struct StopCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold just letters,
  // digits and underscores.
  const char* name;
  // Runs the computation on many draws with `stop`.
  std::function<void(std::stop_token stop)> run;
};

// Built on the first call and then shared by reference, so the cases do not generate the 20,000
// draws again.
const std::vector<DrawRecord>& many_draws() {
  static const std::vector<DrawRecord> draws = test::uniform_random_draws(20'000, 11, 100'000);
  return draws;
}

// Numbers the draws 1 to 20,000 in list order; the sequence numbers are not derived from the drawn
// digits.
std::vector<SequenceEntry> many_entries() {
  std::vector<SequenceEntry> entries;
  int number = 1;
  for (const DrawRecord& draw : many_draws()) entries.push_back({draw.issue, draw.date, number++});
  return entries;
}

class StopRequest : public ::testing::TestWithParam<StopCase> {};

// The run without a request comes first because a stop_source cannot take its request back. It
// also shows that the input by itself raises nothing, so the later Stopped comes from the token.
TEST_P(StopRequest, ThrowsStoppedOnceRequestedAndRunsToTheEndOtherwise) {
  std::stop_source source;
  EXPECT_NO_THROW(GetParam().run(source.get_token()));
  source.request_stop();
  EXPECT_THROW(GetParam().run(source.get_token()), Stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, StopRequest,
    ::testing::Values(StopCase{"difference_distribution",
                               [](std::stop_token stop) {
                                 difference_distribution(many_entries(), {}, Rounding::none,
                                                         kDifferenceBinWidth, kTicketCount, stop);
                               }},
                      StopCase{"position_stats",
                               [](std::stop_token stop) {
                                 // Period 0 takes in the whole history. The count is spelled out
                                 // because the stop token follows it in the parameter list.
                                 position_stats(many_draws(), 0, kLatestSumSpanCount, stop);
                               }},
                      StopCase{"backtest",
                               [](std::stop_token stop) {
                                 BacktestParameters parameters;
                                 parameters.steps = 2;
                                 parameters.rounding = Rounding::none;
                                 parameters.condition = ">=1";
                                 parameters.max_predictions = 1'000'000;
                                 parameters.seed = 1;
                                 // The backtest receives its token as a field of its parameters,
                                 // not as an argument of its own.
                                 parameters.stop = stop;
                                 run_backtest(many_draws(), parameters);
                               }},
                      StopCase{"prediction",
                               [](std::stop_token stop) {
                                 // Declared before the converter and the analyzer that are given
                                 // it, so the stream outlives both, also when Stopped unwinds the
                                 // call.
                                 std::ostringstream console;
                                 const auto converter =
                                     std::make_shared<const QXCSequenceNumberConverter>(console);
                                 FrequentAbsoluteValues values;
                                 // 20,000 distinct values from 37 to 740,000, each paired with 1,
                                 // to give the prediction a long list to work through.
                                 for (std::int64_t value = 1; value <= 20'000; ++value) {
                                   values.emplace_back(value * 37, 1);
                                 }
                                 // Here the token goes to the constructor; the prediction call
                                 // itself takes none.
                                 QXCPredictionAnalyzer(converter, console, 1, stop)
                                     .predict_next_lottery_numbers(7'500'000, values, ">=1",
                                                                   1'000'000);
                               }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelio
