// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large history file and numbering every draw: the path from start-up to the first
// analysis, against a plain read of the same file. Run: build/dev/bench/history_bench
//
// Each iteration of a load frees what it made. Blocks this large normally go back to the system
// and come back as fresh pages, which the kernel must clear (on a virtual machine this can cost
// more than the parsing), while the plain read's buffer, just under the allocator's limit, stays
// in its heap and is reused warm. With --reuse-freed-memory the allocator keeps every freed
// block for both, so that the two compare the work done on warm memory.
#include "core/qxc_core_algorithm.h"
#include "history/qxc_data_fetcher.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

using tarvelio::DrawRecord;

std::vector<DrawRecord> generate(std::size_t count) {
  std::mt19937 rng(12345);  // fixed: the same data on every run, so figures compare
  std::uniform_int_distribution<int> digit(0, 9), back(0, 14), day(1, 28), month(1, 12);
  std::vector<DrawRecord> draws(count);
  for (std::size_t i = 0; i < count; ++i) {
    DrawRecord& d = draws[i];
    d.issue = std::to_string(3'000'000 - i);
    d.date = {2000 + static_cast<int>(i % 900), month(rng), day(rng)};
    for (auto& f : d.front_numbers) f = digit(rng);
    d.back_number = back(rng);
  }
  return draws;
}

class HistoryFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State& state) override {
    path_ = std::filesystem::temp_directory_path() /
            ("tarvelio-bench-" + std::to_string(getpid()) + ".txt");
    std::ostringstream quiet;
    tarvelio::QXCDataFetcher(quiet).save_to_file(generate(static_cast<std::size_t>(state.range(0))),
                                                 path_.string());
  }
  void TearDown(const benchmark::State&) override { std::filesystem::remove(path_); }

 protected:
  std::filesystem::path path_;
};

BENCHMARK_DEFINE_F(HistoryFixture, LoadAndEncode)(benchmark::State& state) {
  std::ostringstream console;
  tarvelio::QXCDataFetcher fetcher(console);
  tarvelio::QXCSequenceNumberConverter codec(console);
  for (auto _ : state) {
    const auto draws = fetcher.load_from_file(path_.string());
    std::vector<int> sequences;
    sequences.reserve(draws.size());
    for (const auto& d : draws) {
      if (auto s = codec.encode_to_sequence(d.front_numbers, d.back_number))
        sequences.push_back(*s);
    }
    benchmark::DoNotOptimize(sequences.data());
    if (sequences.size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("lost draws");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK_REGISTER_F(HistoryFixture, LoadAndEncode)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The floor for loading: the same file read in one go and its lines counted with memchr, no
// parsing at all. LoadAndEncode is held to a small multiple of this.
BENCHMARK_DEFINE_F(HistoryFixture, PlainReadAndCountLines)(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    std::string bytes(std::filesystem::file_size(path_), '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::size_t lines = 0;
    for (const char *p = bytes.data(), *end = p + got;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
    if (lines != static_cast<std::size_t>(state.range(0)) + 2) state.SkipWithError("lines");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_REGISTER_F(HistoryFixture, PlainReadAndCountLines)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(HistoryFixture, Save)(benchmark::State& state) {
  std::ostringstream console;
  tarvelio::QXCDataFetcher fetcher(console);
  const auto draws = fetcher.load_from_file(path_.string());
  for (auto _ : state) fetcher.save_to_file(draws, path_.string());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_REGISTER_F(HistoryFixture, Save)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--reuse-freed-memory") {
      mallopt(M_MMAP_THRESHOLD, 1 << 30);
      mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
