// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the differences of a large history and predicting from them: what the absolute-value
// and prediction commands do after sequencing. Run: build/dev/bench/analysis_bench
#include "analysis/qxc_analysis_module.h"
#include "analysis/qxc_prediction_module.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace tarvelio;

constexpr std::size_t kDraws = 1'000'000;

const std::vector<SequenceEntry>& history() {
  static const std::vector<SequenceEntry> entries = [] {
    std::mt19937 rng(12345);  // fixed: the same data on every run, so figures compare
    std::uniform_int_distribution<int> sequence(1, 15'000'000);
    std::vector<SequenceEntry> list(kDraws);
    for (std::size_t i = 0; i < kDraws; ++i) {
      list[i] = {std::to_string(3'000'000 - i), {2026, 1, 1}, sequence(rng)};
    }
    return list;
  }();
  return entries;
}

// Discards what it is given, so the console costs only its formatting.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void report_peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AnalyzeAbsoluteValues(benchmark::State& state) {
  NullBuffer discard;
  std::ostream console(&discard);
  const QXCAbsoluteValueAnalyzer analyzer(console);
  const bool ten_thousand = state.range(0) != 0;
  const auto& entries = history();
  for (auto _ : state) {
    auto stats = analyzer.analyze_absolute_values(entries, {}, false, ten_thousand);
    benchmark::DoNotOptimize(stats.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDraws));
  report_peak_memory(state);
}
BENCHMARK(BM_AnalyzeAbsoluteValues)
    ->ArgName("ten_thousand")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// As the prediction command does it: every counted difference, `avoided` newest draws as the
// history. A million draws use every suffix, so no suffix is picked; with 500 draws avoided and
// thousand rounding, some 30,000 candidates spend the free suffixes and then reuse the least used.
void BM_PredictNextLotteryNumbers(benchmark::State& state) {
  NullBuffer discard;
  std::ostream console(&discard);
  const bool thousand = state.range(0) == 1;
  const bool ten_thousand = state.range(0) == 2;
  const auto& entries = history();
  const std::span<const SequenceEntry> avoided(entries.data(),
                                               static_cast<std::size_t>(state.range(1)));
  const auto frequent = QXCAbsoluteValueAnalyzer(console).analyze_absolute_values(
      entries, {}, thousand, ten_thousand);
  const QXCPredictionAnalyzer predictor(std::make_shared<QXCSequenceNumberConverter>(console),
                                        console);
  std::size_t tickets = 0;
  for (auto _ : state) {
    const auto predicted = predictor.predict_next_lottery_numbers(
        entries.front().sequence_number, frequent, ">=1", 100'000, thousand, ten_thousand, avoided);
    tickets = predicted.size();
    benchmark::DoNotOptimize(predicted.data());
  }
  state.counters["tickets"] = static_cast<double>(tickets);
  state.counters["differences"] = static_cast<double>(frequent.size());
  report_peak_memory(state);
}
BENCHMARK(BM_PredictNextLotteryNumbers)
    ->ArgNames({"rounding", "avoided"})
    ->Args({2, 1'000'000})
    ->Args({0, 1'000'000})
    ->Args({1, 500})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
