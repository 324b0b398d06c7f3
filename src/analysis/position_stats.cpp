// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/position_stats.h"

#include <algorithm>
#include <cmath>

namespace tarvelio {

namespace {

// E[max] - E[min] for six independent digits uniform on 0-9, from P(max >= k) and P(min >= k).
double expected_span_of_six_digits() {
  double span = 0;
  for (int k = 1; k <= 9; ++k) {
    span += 1.0 - std::pow(k / 10.0, kFrontDigitCount);   // P(max >= k)
    span -= std::pow((10 - k) / 10.0, kFrontDigitCount);  // P(min >= k)
  }
  return span;
}

template <std::size_t N>
void start_values(std::array<ValueStats, N>& values, std::int64_t draws) {
  for (std::size_t v = 0; v < N; ++v) {
    values[v] = ValueStats{static_cast<int>(v), 0, static_cast<double>(draws) / N, draws, 0};
  }
}

// Under independence a value misses a draw with chance (N - 1) / N.
template <std::size_t N>
void finish_gaps(std::array<ValueStats, N>& values) {
  const double miss = static_cast<double>(N - 1) / N;
  for (ValueStats& value : values)
    value.gap_chance = std::pow(miss, static_cast<double>(value.gap));
}

}  // namespace

PositionStats position_stats(const std::vector<DrawRecord>& draws, std::int64_t period,
                             std::size_t latest_count) {
  PositionStats stats;
  const auto available = static_cast<std::int64_t>(draws.size());
  stats.draws = period <= 0 || period > available ? available : period;
  for (auto& position : stats.front) start_values(position, stats.draws);
  start_values(stats.back, stats.draws);
  stats.expected_sum = 4.5 * kFrontDigitCount;
  stats.expected_span = expected_span_of_six_digits();

  std::int64_t sum_total = 0;
  std::int64_t span_total = 0;
  std::int64_t whole_draws = 0;
  for (std::int64_t age = 0; age < stats.draws; ++age) {
    const DrawRecord& draw = draws[static_cast<std::size_t>(age)];
    bool whole = true;
    for (std::size_t p = 0; p < stats.front.size(); ++p) {
      const std::int64_t digit = draw.front_numbers[p];
      if (digit < 0 || digit > 9) {
        whole = false;
        continue;
      }
      ValueStats& value = stats.front[p][static_cast<std::size_t>(digit)];
      if (value.count++ == 0) value.gap = age;
    }
    if (draw.back_number >= 0 && draw.back_number < kBackNumberCount) {
      ValueStats& value = stats.back[static_cast<std::size_t>(draw.back_number)];
      if (value.count++ == 0) value.gap = age;
    }
    if (!whole) continue;
    const auto [low, high] =
        std::minmax_element(draw.front_numbers.begin(), draw.front_numbers.end());
    int sum = 0;
    for (const std::int64_t digit : draw.front_numbers) sum += static_cast<int>(digit);
    const int span = static_cast<int>(*high - *low);
    sum_total += sum;
    span_total += span;
    ++whole_draws;
    if (stats.latest.size() < latest_count) stats.latest.push_back(SumSpan{draw.issue, sum, span});
  }
  if (whole_draws > 0) {
    stats.mean_sum = static_cast<double>(sum_total) / static_cast<double>(whole_draws);
    stats.mean_span = static_cast<double>(span_total) / static_cast<double>(whole_draws);
  }
  for (auto& position : stats.front) finish_gaps(position);
  finish_gaps(stats.back);
  return stats;
}

}  // namespace tarvelio
