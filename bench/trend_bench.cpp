// SPDX-License-Identifier: GPL-3.0-or-later
// The trend chart's figures (走势图: every cell, and one window's figures with their expected
// values) on a history of the size users have (3,380 draws), on 100,000 and on a 200,000-draw
// stress history, each with the real history's share of draws under the earlier rules (about
// three in four), so that the back numbers need the most work. Baseline in the same run: the
// position statistics over all draws, which the charts computed before the trend chart and which
// the trend chart computes once for each window it shows. Run: build/dev/bench/trend_bench
#include "analysis/position_stats.h"
#include "analysis/trend_table.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <random>

namespace {

using namespace tarvelio;

const std::vector<DrawRecord>& history(std::size_t draws) {
  static std::map<std::size_t, std::vector<DrawRecord>> made;
  auto& list = made[draws];
  if (list.empty()) {
    std::mt19937 rng(2026);  // fixed: the same data on every run, so figures compare
    list.resize(draws);
    const std::size_t current = draws * 880 / 3380;  // newest first: today's rules, then earlier
    for (std::size_t i = 0; i < draws; ++i) {
      list[i].issue = std::to_string(10'000'000 - i);
      list[i].date = i < current ? Date{2026, 1, 1} : Date{2019, 1, 1};
      for (auto& digit : list[i].front_numbers) digit = static_cast<std::int64_t>(rng() % 10);
      list[i].back_number = static_cast<std::int64_t>(rng() % (i < current ? 15 : 10));
    }
  }
  return list;
}

void report_peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PositionStats(benchmark::State& state) {
  const auto& draws = history(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(position_stats(draws, 0).mean_sum);
}
BENCHMARK(BM_PositionStats)->Arg(3'380)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_TrendTable(benchmark::State& state) {
  const auto& draws = history(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(trend_table(draws).rows.data());
  report_peak_memory(state);
}
BENCHMARK(BM_TrendTable)->Arg(3'380)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

// One window's figures, as a change of period computes them: the newest 100 draws, and all.
void BM_TrendWindow(benchmark::State& state) {
  const auto& draws = history(static_cast<std::size_t>(state.range(0)));
  const TrendTable table = trend_table(draws);
  const TrendPeriod period =
      state.range(1) > 0 ? TrendPeriod::last(state.range(1)) : TrendPeriod::all();
  for (auto _ : state) benchmark::DoNotOptimize(trend_window(table, draws, period).draws);
  report_peak_memory(state);
}
BENCHMARK(BM_TrendWindow)
    ->Args({3'380, 100})
    ->Args({3'380, 0})
    ->Args({100'000, 100})
    ->Args({100'000, 50'000})
    ->Args({100'000, 0})
    ->Args({200'000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
