// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a history file and numbering every draw: the path from start-up to the first analysis,
// against a plain read of the same file, on the real size (3,380 draws) and the 200,000-draw
// stress size. Run: build/dev/bench/history_bench
//
// A process loads its history into fresh memory, and on a virtual machine the first touch of
// each fresh page can cost more than the parsing. So that every iteration pays that cost as a
// starting program does, each large block is made fresh (the allocator is kept from reusing
// them). With --reuse-freed-memory the allocator keeps every freed block, so that the loads
// compare the work done on warm memory.
#include "core/large_pages.h"
#include "core/qxc_core_algorithm.h"
#include "history/draw_file_import.h"
#include "history/history_file.h"
#include "history/history_merge.h"
#include "history/qxc_data_fetcher.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
    ->Arg(3'380)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);

// The reading path alone: the file into its text, the text into records.
BENCHMARK_DEFINE_F(HistoryFixture, ReadAndParse)(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = tarvelio::read_history_file(path_.string());
    const auto records = tarvelio::parse_history_text(*bytes);
    benchmark::DoNotOptimize(records->data());
    if (records->size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("lost draws");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_REGISTER_F(HistoryFixture, ReadAndParse)
    ->Arg(3'380)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);

// The floor for loading: the same file read in one go and its lines counted with memchr, no
// parsing at all, into a plain string on small pages: at the stress size it shows what large
// pages save on the text, at the real size the floor that reading and parsing are held to.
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
    ->Arg(3'380)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);

// What large pages save: the records of a 200,000-draw history written into fresh memory,
// reserved as the reader reserves them (argument 1) and as a plain reserve (argument 0).
void FreshRecords(benchmark::State& state) {
  constexpr std::size_t kDraws = 200'000;
  const DrawRecord draw = generate(1).front();
  for (auto _ : state) {
    std::vector<DrawRecord> records;
    if (state.range(0) != 0) {
      tarvelio::reserve_mapped(records, kDraws);
    } else {
      records.reserve(kDraws);
    }
    for (std::size_t i = 0; i < kDraws; ++i) records.push_back(draw);
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDraws));
}
BENCHMARK(FreshRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(HistoryFixture, Save)(benchmark::State& state) {
  std::ostringstream console;
  tarvelio::QXCDataFetcher fetcher(console);
  const auto draws = fetcher.load_from_file(path_.string());
  for (auto _ : state) fetcher.save_to_file(draws, path_.string());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_REGISTER_F(HistoryFixture, Save)->Arg(200'000)->Unit(benchmark::kMillisecond);

// Draws newest first whose dates follow their issues, as a real history's do: one every day up
// to the end of 2026, their numbers within the rules of every era.
std::vector<DrawRecord> dated(std::size_t count) {
  std::vector<DrawRecord> draws = generate(count);
  for (std::size_t i = 0; i < count; ++i) {
    draws[i].date = {2026 - static_cast<int>(i / 336), 12 - static_cast<int>(i / 28 % 12),
                     28 - static_cast<int>(i % 28)};
    draws[i].back_number %= 10;
  }
  return draws;
}

// An update's merge: new draws, newest first as an import or a download hands them in, into a
// history as large that holds all but the newest 5% of them, 1% of those with other numbers,
// and as many draws of its own.
void MergeIntoHistory(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<DrawRecord> incoming = dated(count + count / 20);
  std::vector<DrawRecord> local(incoming.begin() + static_cast<std::ptrdiff_t>(count / 20),
                                incoming.end());
  incoming.resize(count);
  for (std::size_t i = 0; i < local.size(); i += 100) local[i].back_number ^= 1;
  std::size_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DrawRecord> new_draws = incoming, held = local;
    state.ResumeTiming();
    const tarvelio::MergedDraws merged =
        tarvelio::merge_draws(std::move(new_draws), std::move(held));
    added = merged.added;
    benchmark::DoNotOptimize(merged.draws.data());
  }
  if (added != count / 20) state.SkipWithError("unexpected merge");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MergeIntoHistory)->Arg(3'380)->Arg(200'000)->Unit(benchmark::kMillisecond);

// An import of the size users have, in the program's own steps short of the disk: a file of
// 3,380 draws read, merged into a history that holds all but its newest 180 and 180 of its own,
// and the text to write made.
void ImportRealSize(benchmark::State& state) {
  constexpr std::size_t kDraws = 3'380, kNew = 180;
  const std::vector<DrawRecord> all = dated(kDraws + kNew);
  const std::string file = *tarvelio::format_history_text(
      {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kDraws)});
  const std::vector<DrawRecord> held(all.begin() + static_cast<std::ptrdiff_t>(kNew), all.end());
  std::size_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DrawRecord> local = held;
    state.ResumeTiming();
    tarvelio::Result<tarvelio::ImportedDraws> imported = tarvelio::read_draw_file(file);
    tarvelio::MergedDraws merged =
        tarvelio::merge_draws(std::move(imported->draws), std::move(local));
    written = tarvelio::format_history_text(merged.draws)->size();
    benchmark::DoNotOptimize(written);
    if (merged.added != kNew || merged.kept != kNew) state.SkipWithError("unexpected merge");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDraws));
}
BENCHMARK(ImportRealSize)->Unit(benchmark::kMillisecond);

// Ordering a history newest first: written oldest first (argument 1) and in no order (0).
void OrderByDateThenIssue(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<DrawRecord> given = dated(count);
  if (state.range(1) != 0) {
    std::reverse(given.begin(), given.end());
  } else {
    std::shuffle(given.begin(), given.end(), std::mt19937(12345));
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DrawRecord> draws = given;
    state.ResumeTiming();
    tarvelio::order_by_date_then_issue(draws);
    benchmark::DoNotOptimize(draws.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(OrderByDateThenIssue)
    ->ArgsProduct({{3'380, 200'000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  // A fixed threshold keeps the allocator from raising it after the first large block is freed,
  // which would let later iterations reuse warm memory that a starting program does not have.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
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
