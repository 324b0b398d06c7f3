// SPDX-License-Identifier: GPL-3.0-or-later
// Ten-thousand group counting and the workbook export over a long generated history.
// Run: build/dev/bench/groups_bench
#include "analysis/qxc_ten_thousand_analyzer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <streambuf>

namespace {

using tarvelio::SequenceEntry;

// Builds the list newest first: issues count down from 3,000,000, so a million entries end at
// 2,000,001, all distinct and seven digits long.
std::vector<SequenceEntry> generate(std::size_t count) {
  std::mt19937 rng(12345);  // fixed: the same data on every run, so figures compare
  std::uniform_int_distribution<int> sequence(1, 15'000'000), day(1, 28), month(1, 12);
  std::vector<SequenceEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    SequenceEntry& e = entries[i];
    e.issue = std::to_string(3'000'000 - i);
    // The year wraps to stay at four digits: entry 899 gets 2899 and entry 900 gets 2000 again.
    // Days stop at 28 so that the date exists in every month.
    e.date = {2000 + static_cast<int>(i % 900), month(rng), day(rng)};
    e.sequence_number = sequence(rng);
  }
  return entries;
}

// The console lines are not what is measured.
class NullBuffer : public std::streambuf {
 protected:
  // Returning end-of-file would tell the stream that the write failed; not_eof gives another value
  // even when c is end-of-file itself.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void record_peak_rss(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is the whole process's high-water mark and never falls, so a
  // later benchmark's figure includes what earlier ones reached.
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Built on the first call and then shared; both benchmarks call it before their timed loop, which
// keeps generation out of the figures.
const std::vector<SequenceEntry>& million() {
  static const std::vector<SequenceEntry> entries = generate(1'000'000);
  return entries;
}

void BM_AnalyzeGroups(benchmark::State& state) {
  const auto& entries = million();
  NullBuffer discard;
  std::ostream console(&discard);
  const tarvelio::QXCTenThousandAnalyzer analyzer(console);
  for (auto _ : state) {
    auto counts = analyzer.analyze_ten_thousand_groups(entries);
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
  record_peak_rss(state);
}
BENCHMARK(BM_AnalyzeGroups)->Unit(benchmark::kMillisecond);

void BM_ExportWorkbook(benchmark::State& state) {
  const auto& entries = million();
  NullBuffer discard;
  std::ostream console(&discard);
  const tarvelio::QXCTenThousandAnalyzer analyzer(console);
  // The process id keeps simultaneous runs from writing to the same workbook.
  const auto path = std::filesystem::temp_directory_path() /
                    ("tarvelio-bench-" + std::to_string(getpid()) + ".xlsx");
  for (auto _ : state) {
    // A failed save marks the run as an error, so its time does not pass for a result.
    if (!analyzer.export_to_excel(entries, path.string())) state.SkipWithError("not saved");
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
  record_peak_rss(state);
}
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
