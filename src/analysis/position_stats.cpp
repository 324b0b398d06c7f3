// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/position_stats.h"

#include "core/portable_math.h"
#include "core/rule_era.h"
#include "core/stop_check.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

namespace tarvelio {

namespace {

// E[max] - E[min] for n independent digits uniform on 0-9, from P(max >= k) and P(min >= k).
double expected_span_of_digits(int n) {
  double span = 0;
  for (int k = 1; k <= 9; ++k) {
    span += 1.0 - portable::pow(k / 10.0, n);   // P(max >= k)
    span -= portable::pow((10 - k) / 10.0, n);  // P(min >= k)
  }
  return span;
}

// How many draws of each era, from the newest on.
struct EraCounts {
  std::int64_t earlier = 0;
  std::int64_t current = 0;
};

constexpr RuleEra kEras[] = {RuleEra::seven_digits, RuleEra::current};

// The chance that the back number misses all of `draws`: the product of its chance to miss each.
double back_gap_chance(std::int64_t back_number, const EraCounts& draws) {
  double chance = 1;
  for (const RuleEra era : kEras) {
    const auto n = static_cast<double>(era == RuleEra::current ? draws.current : draws.earlier);
    chance *= portable::pow(1.0 - back_number_chance(era, back_number), n);
  }
  return chance;
}

double back_expected(std::int64_t back_number, const EraCounts& draws) {
  return static_cast<double>(draws.earlier) *
             back_number_chance(RuleEra::seven_digits, back_number) +
         static_cast<double>(draws.current) * back_number_chance(RuleEra::current, back_number);
}

// The distribution of a count: the probabilities of 0..n, and their running sums from both ends
// (summed from each end so that a small tail keeps its digits).
class CountDistribution {
 public:
  CountDistribution() : pmf_{1.0} { sum_up(); }

  // Binomial(n, p).
  CountDistribution(std::int64_t n, double p, StopCheck& check) {
    pmf_.assign(static_cast<std::size_t>(n + 1), 0.0);
    if (p <= 0) {
      pmf_[0] = 1;
    } else if (p >= 1) {
      pmf_.back() = 1;
    } else {
      const double log_p = portable::log(p);
      const double log_q = portable::log1p(-p);
      const auto nd = static_cast<double>(n);
      for (std::int64_t k = 0; k <= n; ++k) {
        check();
        const auto kd = static_cast<double>(k);
        pmf_[static_cast<std::size_t>(k)] =
            portable::exp(portable::lgamma(nd + 1) - portable::lgamma(kd + 1) -
                          portable::lgamma(nd - kd + 1) + kd * log_p + (nd - kd) * log_q);
      }
    }
    sum_up();
  }

  // P(X <= k) and P(X >= k).
  double at_most(std::int64_t k) const {
    if (k < 0) return 0;
    return k >= size() ? 1.0 : at_most_[static_cast<std::size_t>(k)];
  }
  double at_least(std::int64_t k) const {
    if (k <= 0) return 1;
    return k >= size() ? 0.0 : at_least_[static_cast<std::size_t>(k)];
  }

  // P(X + Y <= k) and P(X + Y >= k) for Y independent of X with distribution `other`.
  double sum_at_most(const CountDistribution& other, std::int64_t k) const {
    double total = 0;
    for (std::int64_t i = 0; i < size() && i <= k; ++i) {
      total += pmf_[static_cast<std::size_t>(i)] * other.at_most(k - i);
    }
    return total;
  }
  double sum_at_least(const CountDistribution& other, std::int64_t k) const {
    double total = 0;
    for (std::int64_t i = 0; i < size(); ++i) {
      total += pmf_[static_cast<std::size_t>(i)] * other.at_least(k - i);
    }
    return total;
  }

 private:
  std::int64_t size() const { return static_cast<std::int64_t>(pmf_.size()); }
  void sum_up() {
    at_most_.resize(pmf_.size());
    at_least_.resize(pmf_.size());
    double low = 0;
    double high = 0;
    for (std::size_t k = 0; k < pmf_.size(); ++k) at_most_[k] = low += pmf_[k];
    for (std::size_t k = pmf_.size(); k-- > 0;) at_least_[k] = high += pmf_[k];
  }

  std::vector<double> pmf_;
  std::vector<double> at_most_;
  std::vector<double> at_least_;
};

// Twice the smaller tail of the count's side of the expectation, at most 1.
double two_sided(double at_most, double at_least, double count, double expected) {
  const double tail = count < expected ? at_most : count > expected ? at_least : 0.5;
  return std::min(1.0, 2 * tail);
}

// The chance that independent draws give a count that two_sided() puts below kUnusualChance: the
// lower tail up to the largest such count below the expectation and the upper tail from the
// smallest such count above it. A tail only grows toward the expectation, so a binary search
// finds each end.
template <typename AtMost, typename AtLeast>
double count_mark_chance(std::int64_t draws, double expected, const AtMost& at_most,
                         const AtLeast& at_least) {
  const auto marked = [](double tail) { return 2 * tail < kUnusualChance; };
  double chance = 0;
  if (std::int64_t high = static_cast<std::int64_t>(std::ceil(expected)) - 1;
      high >= 0 && marked(at_most(0))) {
    std::int64_t low = 0;  // marked; the answer lies in [low, high]
    while (low < high) {
      const std::int64_t middle = low + (high - low + 1) / 2;
      if (marked(at_most(middle))) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    chance += at_most(low);
  }
  if (std::int64_t low = static_cast<std::int64_t>(std::floor(expected)) + 1;
      low <= draws && marked(at_least(draws))) {
    std::int64_t high = draws;  // marked; the answer lies in [low, high]
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (marked(at_least(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    chance += at_least(low);
  }
  return chance;
}

// The chance that independent draws leave a gap long enough to be marked: a gap of at least g
// means missing the g newest draws, so it is the gap chance of the shortest marked gap; 0 where
// no gap the history can hold is marked.
template <typename MissChance>
double gap_mark_chance(std::span<const DrawRecord> draws, const MissChance& miss,
                       StopCheck& check) {
  double chance = 1;
  for (const DrawRecord& draw : draws) {
    check();
    chance *= miss(draw);
    if (chance < kUnusualChance) return chance;
  }
  return 0;
}

}  // namespace

PositionStats position_stats(std::span<const DrawRecord> draws, std::int64_t period,
                             std::size_t latest_count, std::stop_token stop, const Game& game) {
  StopCheck check(std::move(stop));
  PositionStats stats;
  stats.positions = std::min(game.digits, kFrontDigitCount);
  stats.back_number = game.back_number;
  const auto positions = static_cast<std::size_t>(stats.positions);
  const auto available = static_cast<std::int64_t>(draws.size());
  stats.draws = period <= 0 || period > available ? available : period;
  for (auto& position : stats.front) {
    for (std::size_t d = 0; d < position.size(); ++d) {
      position[d] = ValueStats{
          static_cast<int>(d), 0, kFrontDigitChance * stats.draws, available, 0, 1, 0, 0};
    }
  }
  for (std::size_t b = 0; b < stats.back.size(); ++b) {
    stats.back[b] = ValueStats{static_cast<int>(b), 0, 0, available, 0, 1, 0, 0};
  }
  stats.expected_sum = 4.5 * stats.positions;
  stats.expected_span = expected_span_of_digits(stats.positions);

  // Past the period the draws are read only for the gaps of the values not seen yet. A back
  // number's gap chance needs the eras of the draws newer than its last appearance.
  std::array<std::array<bool, 10>, kFrontDigitCount> front_seen{};
  std::array<bool, kBackNumberCount> back_seen{};
  int unseen = stats.positions * 10 + (game.back_number ? kBackNumberCount : 0);
  std::array<EraCounts, kBackNumberCount> back_gap_eras{};
  EraCounts newer;   // of the draws newer than the one at hand
  EraCounts within;  // of the period's draws
  std::int64_t sum_total = 0;
  std::int64_t span_total = 0;
  std::int64_t whole_draws = 0;
  for (std::int64_t age = 0; age < available && (age < stats.draws || unseen > 0); ++age) {
    check();
    const DrawRecord& draw = draws[static_cast<std::size_t>(age)];
    const bool in_period = age < stats.draws;
    bool whole = true;
    for (std::size_t p = 0; p < positions; ++p) {
      const std::int64_t digit = draw.front_numbers[p];
      if (!front_digit_allowed(digit)) {
        whole = false;
        continue;
      }
      const auto d = static_cast<std::size_t>(digit);
      ValueStats& value = stats.front[p][d];
      if (in_period) ++value.count;
      if (!front_seen[p][d]) {
        front_seen[p][d] = true;
        value.gap = age;
        --unseen;
      }
    }
    if (game.back_number && draw.back_number >= 0 && draw.back_number < kBackNumberCount) {
      const auto b = static_cast<std::size_t>(draw.back_number);
      if (in_period) ++stats.back[b].count;
      if (!back_seen[b]) {
        back_seen[b] = true;
        stats.back[b].gap = age;
        back_gap_eras[b] = newer;
        --unseen;
      }
    }
    // A game whose rules never changed draws every draw under its current ones.
    const bool current = !game.eras || rule_era(draw.date) == RuleEra::current;
    ++(current ? newer.current : newer.earlier);
    if (!in_period) continue;
    ++(current ? within.current : within.earlier);
    if (!whole) continue;
    const auto digits = std::span(draw.front_numbers).first(positions);
    const auto [low, high] = std::minmax_element(digits.begin(), digits.end());
    int sum = 0;
    for (const std::int64_t digit : digits) sum += static_cast<int>(digit);
    const int span = static_cast<int>(*high - *low);
    sum_total += sum;
    span_total += span;
    ++whole_draws;
    if (stats.latest.size() < latest_count) stats.latest.push_back(SumSpan{draw.issue, sum, span});
  }
  stats.earlier_rule_draws = within.earlier;
  if (whole_draws > 0) {
    stats.mean_sum = static_cast<double>(sum_total) / static_cast<double>(whole_draws);
    stats.mean_span = static_cast<double>(span_total) / static_cast<double>(whole_draws);
  }

  // A digit's count is Binomial(draws, 1/10); a back number's is the sum of one binomial per era.
  const CountDistribution front_count(stats.draws, kFrontDigitChance, check);
  const double front_expected = kFrontDigitChance * static_cast<double>(stats.draws);
  const double front_count_mark = count_mark_chance(
      stats.draws, front_expected, [&](std::int64_t k) { return front_count.at_most(k); },
      [&](std::int64_t k) { return front_count.at_least(k); });
  const double front_gap_mark = gap_mark_chance(
      draws, [](const DrawRecord&) { return 1.0 - kFrontDigitChance; }, check);
  for (auto& position : stats.front) {
    for (ValueStats& value : position) {
      value.gap_chance = portable::pow(1.0 - kFrontDigitChance, static_cast<double>(value.gap));
      const auto count = static_cast<double>(value.count);
      value.count_chance = two_sided(front_count.at_most(value.count),
                                     front_count.at_least(value.count), count, value.expected);
      value.count_mark_chance = front_count_mark;
      value.gap_mark_chance = front_gap_mark;
    }
  }
  const CountDistribution earlier_digit(within.earlier,
                                        back_number_chance(RuleEra::seven_digits, 0), check);
  const CountDistribution current_back(within.current, back_number_chance(RuleEra::current, 0),
                                       check);
  const CountDistribution none;  // an era in which the number cannot be drawn
  // The back numbers 0-9 share their chances in every era, and so do 10-14.
  std::array<std::optional<std::pair<double, double>>, 2> mark_chances;
  for (std::size_t b = 0; game.back_number && b < stats.back.size(); ++b) {
    ValueStats& value = stats.back[b];
    const auto number = static_cast<std::int64_t>(b);
    value.expected = back_expected(number, within);
    value.gap_chance = back_gap_chance(number, back_seen[b] ? back_gap_eras[b] : newer);
    const bool earlier_allowed = back_number_allowed(RuleEra::seven_digits, number);
    const CountDistribution& earlier = earlier_allowed ? earlier_digit : none;
    const auto at_most = [&](std::int64_t k) { return earlier.sum_at_most(current_back, k); };
    const auto at_least = [&](std::int64_t k) { return earlier.sum_at_least(current_back, k); };
    const auto count = static_cast<double>(value.count);
    value.count_chance =
        two_sided(at_most(value.count), at_least(value.count), count, value.expected);
    auto& marks = mark_chances[earlier_allowed ? 0 : 1];
    if (!marks) {
      const auto miss = [number](const DrawRecord& draw) {
        return 1.0 - back_number_chance(rule_era(draw.date), number);
      };
      marks.emplace(count_mark_chance(stats.draws, value.expected, at_most, at_least),
                    gap_mark_chance(draws, miss, check));
    }
    value.count_mark_chance = marks->first;
    value.gap_mark_chance = marks->second;
  }
  return stats;
}

}  // namespace tarvelio
