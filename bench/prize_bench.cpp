// SPDX-License-Identifier: GPL-3.0-or-later
// 历史比对: 1,000 pasted tickets against 900 current-rule draws (about nine years of draws), and
// 100,000 tickets as a stress size. Baselines in the same run: the single-draw comparison of the
// same text (what the dialog's 开始比对 costs) and grading every play one at a time with the
// prize table, which is what the column layout of the grading replaces.
// Run: build/dev/bench/prize_bench
#include "analysis/ticket_history.h"
#include "tickets/prize_evaluation.h"
#include "workflow/history_check.h"

#include "support/random_draws.h"

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarvelio;

constexpr std::size_t kDraws = 900;

// Fixed, so that figures compare between runs.
std::vector<DrawRecord> made_draws() { return test::uniform_random_draws(kDraws, 2026, 26900); }

std::string tickets_text(std::size_t count) {
  std::mt19937 rng(7);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    for (int p = 0; p < 6; ++p) text += static_cast<char>('0' + rng() % 10);
    text += "+" + std::to_string(rng() % 15) + "\n";
  }
  return text;
}

void BM_CompareWithOneDraw(benchmark::State& state) {
  const std::string text = tickets_text(static_cast<std::size_t>(state.range(0)));
  std::ostringstream console;
  for (auto _ : state) {
    console.str({});
    benchmark::DoNotOptimize(compare_tickets("613661+13", text, console).report);
  }
}
BENCHMARK(BM_CompareWithOneDraw)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_HistoryCheckReport(benchmark::State& state) {
  const std::vector<DrawRecord> draws = made_draws();
  const std::string text = tickets_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(check_against_history(text, draws).report);
}
BENCHMARK(BM_HistoryCheckReport)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

std::vector<Ticket> tickets_of(std::size_t count) {
  return read_pasted_tickets(tickets_text(count)).tickets;
}

void BM_GradeByColumns(benchmark::State& state) {
  const std::vector<DrawRecord> draws = made_draws();
  const std::vector<Ticket> tickets = tickets_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(grade_against_history(tickets, draws).wins);
}
BENCHMARK(BM_GradeByColumns)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_GradeEachPlay(benchmark::State& state) {
  const std::vector<DrawRecord> draws = made_draws();
  const std::vector<Ticket> tickets = tickets_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::array<std::uint64_t, kPrizeTiers.size()> wins{};
    for (const Ticket& ticket : tickets) {
      for (const DrawRecord& draw : draws) {
        std::array<int, 6> drawn{};
        for (int i = 0; i < 6; ++i) drawn[i] = static_cast<int>(draw.front_numbers[i]);
        const auto verdict = check_qxc_prize(ticket.front_numbers, ticket.back_number, drawn,
                                             static_cast<int>(draw.back_number));
        if (verdict) ++wins[tier_index(verdict->tier)];
      }
    }
    benchmark::DoNotOptimize(wins);
  }
}
BENCHMARK(BM_GradeEachPlay)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
