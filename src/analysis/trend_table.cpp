// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/trend_table.h"

#include "core/portable_math.h"
#include "core/rule_era.h"
#include "core/stop_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace tarvelio {

namespace {

constexpr RuleEra kEras[] = {RuleEra::seven_digits, RuleEra::current};

// A longest run's chance below this ends the sum of its expectation: what is left is at most ten
// times as much (for a chance of 14/15 per draw, fifteen times).
constexpr double kNegligibleChance = 1e-10;

// A column's chance in a draw of either era.
struct EraChances {
  std::array<double, 2> hit;  // by era, as kEras lists them

  double in(int era) const { return hit[static_cast<std::size_t>(era)]; }
  friend bool operator==(const EraChances&, const EraChances&) = default;
};

EraChances column_chances(int column) {
  const TrendColumn c = trend_column(column);
  EraChances chances{};
  for (std::size_t e = 0; e < 2; ++e) {
    chances.hit[e] =
        c.position < kFrontDigitCount ? kFrontDigitChance : back_number_chance(kEras[e], c.number);
  }
  return chances;
}

// How many draws the window holds, and of each era; they are the first of the draws its
// expectations are read over (newest first, up to its newest draw).
struct WindowShape {
  std::int64_t draws = 0;
  std::array<std::int64_t, 2> by_era{};
};

// The chance that a run of m events in a row has come about among the first `horizon` trials
// (newest first; era[t - 1] says which of the two event chances trial t has).
//
// A run still short of m is followed by its length at the end, r < m: f(t, r). An event moves r
// up (to m: the run has come about), a non-event back to 0, so f(t, r) = f(t - r, 0) · (the event
// chances of the r trials since) and one pass with a ring of the last m + 1 values f(·, 0) and
// the chance of m events in a row finds the chance still short of m after each trial. Within a
// stretch of one era that chance soon falls by the same factor every trial (the other solutions
// of its recurrence fade like the event chance to the power t); once that factor has held for
// m + 2 trials, the pass jumps over whole multiples of m + 1 trials, multiplying by its power.
//
// `scratch` is the memory of the passes for one pair of event chances, kept from one m to the
// next: a run can be as long as the history (a back number 10-14 missed by every earlier-rule
// draw), and fresh memory of that size for every m would cost more than the pass itself.
struct RunScratch {
  std::vector<double> at_zero;                // f(t, 0), by t modulo m + 1
  std::array<std::vector<double>, 2> powers;  // of each event chance, from the 0th on
};

double reach_run(std::int64_t m, std::int64_t horizon, const std::vector<std::uint8_t>& era,
                 const std::array<double, 2>& event, const std::vector<std::int64_t>& era_ends,
                 RunScratch& scratch, StopCheck& check) {
  if (horizon < m) return 0;
  const auto ring = static_cast<std::size_t>(m + 1);
  std::vector<double>& at_zero = scratch.at_zero;
  at_zero.assign(ring, 0.0);
  at_zero[0] = 1;
  std::array<std::vector<double>, 2>& powers = scratch.powers;
  for (std::size_t e = 0; e < 2; ++e) {
    if (powers[e].empty()) powers[e].push_back(1);
    while (powers[e].size() < ring) powers[e].push_back(powers[e].back() * event[e]);
  }
  // Before trial m no run can have come about: f(t, 0) is the chance of a non-event at t.
  std::int64_t earlier_in_last_m = 0;
  for (std::int64_t t = 1; t < m; ++t) {
    const std::uint8_t e = era[static_cast<std::size_t>(t - 1)];
    earlier_in_last_m += e == 0;
    at_zero[static_cast<std::size_t>(t)] = 1 - event[e];
  }
  double short_of_m = 1;    // the chance that no run of m has come about yet
  double reached_m = 0;     // its complement, summed as it grows so that small values keep digits
  double last_factor = -1;  // short_of_m's fall in the last trial, and for how many it held
  std::int64_t steady = 0;
  std::size_t stretch = 0;  // the stretch of one era that trial t + 1 belongs to
  std::size_t slot = static_cast<std::size_t>(m);  // t modulo m + 1; t - m is the slot after it
  for (std::int64_t t = m; t <= horizon; ++t) {
    check();
    const std::uint8_t e = era[static_cast<std::size_t>(t - 1)];
    earlier_in_last_m += e == 0;
    if (t > m) earlier_in_last_m -= era[static_cast<std::size_t>(t - 1 - m)] == 0;
    const std::size_t oldest = slot + 1 == ring ? 0 : slot + 1;
    // Runs of m that end at trial t: at 0 at t - m, then m events.
    const double ends_here = at_zero[oldest] *
                             powers[0][static_cast<std::size_t>(earlier_in_last_m)] *
                             powers[1][static_cast<std::size_t>(m - earlier_in_last_m)];
    at_zero[slot] = (1 - event[e]) * short_of_m;
    slot = oldest;
    const double before = short_of_m;
    short_of_m -= ends_here;
    reached_m += ends_here;
    if (t == horizon) break;
    if (short_of_m < 1e-290) return 1;  // so nearly certain that the rest would underflow
    // Only where the last m trials lie in one stretch can the fall settle.
    while (stretch + 1 < era_ends.size() && era_ends[stretch] <= t) ++stretch;
    const std::int64_t stretch_start = stretch > 0 ? era_ends[stretch - 1] : 0;
    if (t - stretch_start < m) {
      steady = 0;
      continue;
    }
    const double factor = ends_here / before;
    steady = std::abs(factor - last_factor) <= 1e-13 * factor ? steady + 1 : 0;
    last_factor = factor;
    if (t - stretch_start > m && steady > m + 1) {
      const std::int64_t jump = (std::min(era_ends[stretch], horizon) - t) / (m + 1) * (m + 1);
      if (jump > 0) {
        const double log_fall = static_cast<double>(jump) * portable::log1p(-factor);
        const double fall = portable::exp(log_fall);
        for (double& value : at_zero) value *= fall;
        reached_m -= short_of_m * portable::expm1(log_fall);
        short_of_m *= fall;
        t += jump;
        if (t == horizon) break;
      }
    }
  }
  return std::min(reached_m, 1.0);
}

// P(L ≥ m) for m > n, the window's length, where L is the longest run of events that starts in
// the window (newest first), counted whole into the trials before it. Such a run starts only
// after the window's oldest non-event h (0 if there is none), so it is the run from trial h + 1:
// P(L ≥ m) = Σ_{h < n} P(h is the oldest non-event) · (the event chances of trials n + 1 .. h + m).
// One more m multiplies each h's product by one more trial's chance: O(n) a step.
class CarriedTail {
 public:
  CarriedTail(const std::vector<std::uint8_t>& era, const std::array<double, 2>& event,
              std::int64_t window)
      : era_(era), event_(event), window_(window) {
    const auto n = static_cast<std::size_t>(window);
    // (1 - e_h) · e_{h+1} · … · e_n, and e_1 · … · e_n for h = 0.
    oldest_.resize(n);
    double events_after = 1;
    for (std::int64_t h = window; h >= 1; --h) {
      if (h < window) oldest_[static_cast<std::size_t>(h)] = (1 - chance(h)) * events_after;
      events_after *= chance(h);
    }
    oldest_[0] = events_after;
    earlier_up_to_.resize(era_.size() + 1);
    for (std::size_t t = 0; t < era_.size(); ++t) {
      earlier_up_to_[t + 1] = earlier_up_to_[t] + (era_[t] == 0);
    }
  }

  // P(L ≥ m), for m larger than the window and than the last m asked. Each h's run reaches trial
  // h + m: the event chances of trials n + 1 .. h + m, one more for each h. Asked straight for
  // any m, so that a long stretch of certain events is crossed in one step.
  double at_least(std::int64_t m) {
    if (negligible_) return 0;
    const auto trials = static_cast<std::int64_t>(era_.size());
    double sum = 0;
    double carried = m <= trials ? events_between(window_, m) : 0;
    for (std::int64_t h = 0; h < window_ && h + m <= trials; ++h) {
      if (h > 0) carried *= chance(h + m);
      sum += oldest_[static_cast<std::size_t>(h)] * carried;
    }
    const double chance_of_m = std::min(sum, 1.0);
    // Every later m has at most this chance: what they add to the expectation is negligible.
    negligible_ = chance_of_m * static_cast<double>(trials - m) < 1e-13;
    return chance_of_m;
  }

 private:
  double chance(std::int64_t trial) const {
    return event_[era_[static_cast<std::size_t>(trial - 1)]];
  }

  // The product of the event chances of trials after `first` up to `last`.
  double events_between(std::int64_t first, std::int64_t last) const {
    const std::int64_t earlier = earlier_up_to_[static_cast<std::size_t>(last)] -
                                 earlier_up_to_[static_cast<std::size_t>(first)];
    const std::array<std::int64_t, 2> counts = {earlier, last - first - earlier};
    double product = 1;
    for (std::size_t e = 0; e < 2; ++e) {
      if (counts[e] == 0 || event_[e] == 1) continue;
      product *= event_[e] == 0 ? 0 : portable::pow(event_[e], static_cast<double>(counts[e]));
    }
    return product;
  }

  const std::vector<std::uint8_t>& era_;
  std::array<double, 2> event_;
  std::int64_t window_;
  bool negligible_ = false;
  std::vector<double> oldest_;               // by h: P(h is the window's oldest non-event)
  std::vector<std::int64_t> earlier_up_to_;  // by t: earlier-rule trials among 1 .. t
};

// P(the longest run of events among the window's trials is at least m), for m = 0, 1, ... until
// it is negligible; with `carried`, of the longest run that has an event in the window, counted
// whole even where it began before the window (a gap of results sites, which carries over from
// the whole history up to the window's newest draw).
//
// Newest first, such a run of at least m starts at a trial s ≤ n (the window's length), so it is
// a run of m events among the first min(n + m - 1, all) trials: reach_run reads that for m ≤ n,
// CarriedTail sums it for m > n. Without `carried` only runs inside the window count and none is
// longer than the window. Runs up to the longest stretch of certain events (a back number 10-14
// missed by every earlier-rule draw) are certain: one inside the window, or for a carried run one
// that starts in the window, whatever its length.
std::vector<double> longest_run_survival(const std::vector<std::uint8_t>& era,
                                         const std::array<double, 2>& event, std::int64_t n,
                                         bool carried, StopCheck& check) {
  const auto trials = static_cast<std::int64_t>(era.size());
  std::vector<std::int64_t> era_ends;  // the trial after each stretch of one era
  std::int64_t certain = 0;
  std::int64_t run = 0;
  std::int64_t longest = 0;
  for (std::int64_t t = 1; t <= trials; ++t) {
    const std::uint8_t e = era[static_cast<std::size_t>(t - 1)];
    if (t == trials || era[static_cast<std::size_t>(t)] != e) era_ends.push_back(t);
    run = event[e] == 1 ? run + 1 : 0;
    longest = std::max(longest, run);
    // A carried run is certain up to a stretch of certain events that ends here, if it started
    // in the window.
    const bool stretch_ends =
        run > 0 && (t == trials || event[era[static_cast<std::size_t>(t)]] != 1);
    if (!carried && n == t) certain = longest;
    if (carried && stretch_ends && t - run + 1 <= n) certain = std::max(certain, run);
  }
  std::optional<CarriedTail> tail;
  RunScratch scratch;
  std::vector<double> survival = {1.0};
  for (std::int64_t m = 1; m <= trials; ++m) {
    check();
    double reached = 0;
    if (m <= certain) {
      reached = 1;
    } else if (m > n && (!carried || n == trials)) {
      reached = 0;
    } else if (m > n) {
      if (!tail) tail.emplace(era, event, n);
      reached = tail->at_least(m);
    } else {
      reached = reach_run(m, carried ? std::min(trials, n + m - 1) : n, era, event, era_ends,
                          scratch, check);
    }
    survival.push_back(reached);
    if (reached < kNegligibleChance) break;
  }
  return survival;
}

// The chance of a run at least `length` long, and the chance that one is marked.
double survival_at(const std::vector<double>& survival, std::int64_t length) {
  if (length < 0) return 1;
  return static_cast<std::size_t>(length) < survival.size()
             ? survival[static_cast<std::size_t>(length)]
             : 0.0;
}

double run_mark_chance(const std::vector<double>& survival) {
  for (const double chance : survival) {
    if (chance < kUnusualChance) return chance;
  }
  return 0;
}

double expected_longest(const std::vector<double>& survival) {
  double sum = 0;
  for (std::size_t m = 1; m < survival.size(); ++m) sum += survival[m];
  return sum;
}

// E[1 / (C + 1)] for C the number of hits among `draws[e]` draws of chance `hit[e]` in each era:
// ∫₀¹ Π(1 - p + p x) dx, or with u = 1 - x, ∫₀¹ Π(1 - p u) du.
double expected_reciprocal(const std::array<std::int64_t, 2>& draws,
                           const std::array<double, 2>& hit) {
  // One chance for all the draws that can be hit: (1 - (1 - p)^(n + 1)) / ((n + 1) p).
  std::int64_t n = 0;
  double p = 0;
  bool single = true;
  for (std::size_t e = 0; e < 2; ++e) {
    if (draws[e] == 0 || hit[e] == 0) continue;
    if (n > 0 && hit[e] != p) single = false;
    n += draws[e];
    p = hit[e];
  }
  if (n == 0) return 1;
  if (single) {
    const auto n1 = static_cast<double>(n + 1);
    return -portable::expm1(n1 * portable::log1p(-p)) / (n1 * p);
  }
  // Two chances: the integrand falls at least as fast as exp(-λu), λ = Σ n·p, since its log is
  // concave; past u = 60/λ what is left is below e^-60/λ, against an integral of at least
  // 1/(λ + 1). Simpson's rule with 20,000 panels keeps the relative error below 1e-9 there.
  const std::array<double, 2> n_of = {static_cast<double>(draws[0]), static_cast<double>(draws[1])};
  const double lambda = n_of[0] * hit[0] + n_of[1] * hit[1];
  const double end = std::min(1.0, 60 / lambda);
  const auto f = [&](double u) {
    return portable::exp(n_of[0] * portable::log1p(-hit[0] * u) +
                         n_of[1] * portable::log1p(-hit[1] * u));
  };
  constexpr int kPanels = 20'000;
  const double h = end / kPanels;
  double sum = f(0) + f(end);
  for (int i = 1; i < kPanels; ++i) sum += f(i * h) * (i % 2 == 1 ? 4 : 2);
  return sum * h / 3;
}

// The figures' expected values and chances for every column that has these chances.
struct ChanceFigures {
  double count = 0;
  double mean_gap = 0;
  double current_gap = 0;
  std::vector<double> gap_survival;  // the longest gap's
  std::vector<double> run_survival;  // the longest run's
};

ChanceFigures chance_figures(const EraChances& chances, const std::vector<std::uint8_t>& era,
                             const WindowShape& window, StopCheck& check) {
  ChanceFigures figures;
  // The count over the window, and the current gap over all the draws up to its newest: P(gap >=
  // g) is the chance of missing the g newest of them, for g up to all of them.
  double miss_all = 1;
  for (std::size_t t = 0; t < era.size(); ++t) {
    check();
    const double hit = chances.in(era[t]);
    if (static_cast<std::int64_t>(t) < window.draws) figures.count += hit;
    miss_all *= 1 - hit;
    figures.current_gap += miss_all;
  }
  // E[(n - C) / (C + 1)] = (n + 1) E[1 / (C + 1)] - 1.
  figures.mean_gap =
      static_cast<double>(window.draws + 1) * expected_reciprocal(window.by_era, chances.hit) - 1;
  figures.gap_survival = longest_run_survival(era, {1 - chances.hit[0], 1 - chances.hit[1]},
                                              window.draws, true, check);
  figures.run_survival = longest_run_survival(era, chances.hit, window.draws, false, check);
  return figures;
}

// The share of each ratio among six independent digits that fall into the parts with these
// chances: the multinomial probability of each way of splitting six.
std::map<std::array<int, 3>, double> ratio_chances(const std::array<double, 3>& part) {
  std::map<std::array<int, 3>, double> chances;
  const auto factorial = [](int k) {
    double f = 1;
    for (int i = 2; i <= k; ++i) f *= i;
    return f;
  };
  for (int a = kFrontDigitCount; a >= 0; --a) {
    for (int b = kFrontDigitCount - a; b >= 0; --b) {
      const int c = kFrontDigitCount - a - b;
      if (part[2] == 0 && c > 0) continue;
      chances[{a, b, c}] =
          factorial(kFrontDigitCount) / (factorial(a) * factorial(b) * factorial(c)) *
          portable::pow(part[0], a) * portable::pow(part[1], b) * portable::pow(part[2], c);
    }
  }
  return chances;
}

// The shares of a two-part ratio, from six parts of one side down to none.
std::vector<ShapeShare> two_part_shares(
    const std::array<std::int64_t, kFrontDigitCount + 1>& seen) {
  const auto chances = ratio_chances({0.5, 0.5, 0});
  std::vector<ShapeShare> shares;
  for (int first = kFrontDigitCount; first >= 0; --first) {
    const std::array<int, 3> parts = {first, kFrontDigitCount - first, 0};
    shares.push_back(ShapeShare{ratio_text(parts, false), seen[static_cast<std::size_t>(first)],
                                chances.at(parts)});
  }
  return shares;
}

SumBand sum_band() {
  // The distribution of the sum of six digits, one digit at a time.
  std::vector<double> sums = {1.0};
  for (int d = 0; d < kFrontDigitCount; ++d) {
    std::vector<double> next(sums.size() + 9, 0.0);
    for (std::size_t s = 0; s < sums.size(); ++s) {
      for (std::size_t digit = 0; digit < 10; ++digit) next[s + digit] += sums[s] / 10;
    }
    sums = std::move(next);
  }
  SumBand band;
  band.mean = 4.5 * kFrontDigitCount;
  band.deviation = std::sqrt(kFrontDigitCount * 8.25);  // a digit's variance is (10² - 1) / 12
  band.low = band.mean - 2 * band.deviation;
  band.high = band.mean + 2 * band.deviation;
  for (std::size_t s = 0; s < sums.size(); ++s) {
    const auto sum = static_cast<double>(s);
    if (sum >= band.low && sum <= band.high) band.inside_chance += sums[s];
  }
  return band;
}

bool in_band(const SumBand& band, int sum) { return sum >= band.low && sum <= band.high; }

// The observed figures of one column over one window, read off the rows where it is drawn. The
// gaps reach back before the window: the current one to the last drawn row up to the window's
// newest, the longest one over every run of misses that ends in the window. The run before a
// drawn first row of the window ends before it.
void observe_column(const std::vector<std::int32_t>& drawn, const TrendWindow& window,
                    TrendColumnFigures& figures) {
  const auto first = std::lower_bound(drawn.begin(), drawn.end(), window.first_row);
  const auto end = std::lower_bound(first, drawn.end(), window.end_row);
  std::int64_t previous = first != drawn.begin() ? *(first - 1) : -1;  // -1: never before
  std::int64_t longest_gap = 0;
  std::int64_t run = 0;
  std::int64_t longest_run = 0;
  for (auto it = first; it != end; ++it) {
    const std::int64_t row = *it;
    if (row > window.first_row) longest_gap = std::max(longest_gap, row - previous - 1);
    run = it != first && row == previous + 1 ? run + 1 : 1;
    longest_run = std::max(longest_run, run);
    previous = row;
  }
  const std::int64_t current_gap = window.end_row - 1 - previous;
  longest_gap = std::max(longest_gap, current_gap);
  const auto count = static_cast<std::int64_t>(end - first);
  auto at = [&](TrendFigure figure) -> TrendValue& {
    return figures[static_cast<std::size_t>(figure)];
  };
  at(TrendFigure::count).value = static_cast<double>(count);
  at(TrendFigure::longest_gap).value = static_cast<double>(longest_gap);
  at(TrendFigure::mean_gap).value =
      static_cast<double>(window.draws - count) / static_cast<double>(count + 1);
  at(TrendFigure::current_gap).value = static_cast<double>(current_gap);
  at(TrendFigure::longest_run).value = static_cast<double>(longest_run);
}

double column_chance(const TrendColumn& c, bool earlier_rules) {
  if (c.position < kFrontDigitCount) return kFrontDigitChance;
  return back_number_chance(earlier_rules ? RuleEra::seven_digits : RuleEra::current, c.number);
}

const ValueStats& value_stats(const PositionStats& stats, int column) {
  const TrendColumn c = trend_column(column);
  return c.position < kFrontDigitCount
             ? stats.front[static_cast<std::size_t>(c.position)][static_cast<std::size_t>(c.number)]
             : stats.back[static_cast<std::size_t>(c.number)];
}

}  // namespace

std::string ratio_text(const std::array<int, 3>& parts, bool three_parts) {
  std::string text = std::to_string(parts[0]) + ":" + std::to_string(parts[1]);
  if (three_parts) text += ":" + std::to_string(parts[2]);
  return text;
}

bool TrendTable::drawn(std::int64_t row, int column) const {
  const TrendColumn c = trend_column(column);
  return rows[static_cast<std::size_t>(row)].numbers[static_cast<std::size_t>(c.position)] ==
         c.number;
}

bool TrendTable::possible(std::int64_t row, int column) const {
  const TrendColumn c = trend_column(column);
  if (c.position < kFrontDigitCount) return true;
  const RuleEra era =
      rows[static_cast<std::size_t>(row)].earlier_rules ? RuleEra::seven_digits : RuleEra::current;
  return back_number_allowed(era, c.number);
}

std::int64_t TrendTable::gap(std::int64_t row, int column) const {
  const std::vector<std::int32_t>& drawn = drawn_rows[static_cast<std::size_t>(column)];
  const auto after = std::upper_bound(drawn.begin(), drawn.end(), row);
  return after != drawn.begin() ? row - *(after - 1) : row + 1;
}

CellExpectation TrendTable::expectation(std::int64_t row, int column) const {
  const TrendColumn c = trend_column(column);
  CellExpectation e;
  e.draw_chance = column_chance(c, rows[static_cast<std::size_t>(row)].earlier_rules);
  const std::int64_t seen = gap(row, column);
  // Back from the row, one stretch of one era at a time: P(gap >= k) is the chance of missing
  // the k rows up to it, a geometric series within a stretch.
  double missed = 1;  // of the rows after the stretch at hand, up to the row
  std::int64_t end = row + 1;
  auto start = std::upper_bound(era_starts.begin(), era_starts.end(), row);
  while (end > 0) {
    const std::int64_t first = start != era_starts.begin() ? *(start - 1) : 0;
    const std::int64_t length = end - first;
    const double miss = 1 - column_chance(c, rows[static_cast<std::size_t>(first)].earlier_rules);
    const double all_missed = portable::pow(miss, static_cast<double>(length));
    e.mean_gap += miss == 1 ? missed * static_cast<double>(length)
                            : missed * miss * (1 - all_missed) / (1 - miss);
    // The chance of the cell's own gap or a longer one, where the gap began in this stretch.
    const std::int64_t into = seen - (row + 1 - end);  // of the gap's rows in this stretch
    if (into > 0 && into <= length) {
      e.gap_chance = missed * portable::pow(miss, static_cast<double>(into));
    }
    missed *= all_missed;
    end = first;
    if (start != era_starts.begin()) --start;
  }
  if (seen == 0) e.gap_chance = 1;
  return e;
}

std::optional<DrawShape> TrendTable::shape(std::int64_t row) const {
  const Row& r = rows[static_cast<std::size_t>(row)];
  DrawShape shape;
  for (int p = 0; p < kFrontDigitCount; ++p) {
    const int digit = r.numbers[static_cast<std::size_t>(p)];
    if (digit < 0) return std::nullopt;
    shape.sum += digit;
    shape.odd += digit % 2;
    shape.big += digit >= 5;
    ++shape.remainders[static_cast<std::size_t>(digit % 3)];
  }
  return shape;
}

TrendTable trend_table(const std::vector<DrawRecord>& draws, std::stop_token stop) {
  StopCheck check(stop);
  TrendTable table;
  const auto rows = static_cast<std::int64_t>(draws.size());
  table.sum_band = sum_band();

  // The cells: one pass, oldest first.
  table.rows.resize(draws.size());
  for (std::int64_t row = 0; row < rows; ++row) {
    check();
    const DrawRecord& draw = draws[static_cast<std::size_t>(rows - 1 - row)];
    TrendTable::Row& r = table.rows[static_cast<std::size_t>(row)];
    r.earlier_rules = rule_era(draw.date) == RuleEra::seven_digits;
    if (row == 0 ||
        table.rows[static_cast<std::size_t>(row - 1)].earlier_rules != r.earlier_rules) {
      table.era_starts.push_back(row);
    }
    for (int p = 0; p < kTrendPositions; ++p) {
      const std::int64_t value =
          p < kFrontDigitCount ? draw.front_numbers[static_cast<std::size_t>(p)] : draw.back_number;
      // As PositionStats counts them: a front digit 0-9, a back number 0-14 in either era.
      const bool in_range = p < kFrontDigitCount ? front_digit_allowed(value)
                                                 : value >= 0 && value < kBackNumberCount;
      r.numbers[static_cast<std::size_t>(p)] = in_range ? static_cast<std::int8_t>(value) : -1;
      if (in_range) {
        table.drawn_rows[static_cast<std::size_t>(trend_column_index(p, static_cast<int>(value)))]
            .push_back(static_cast<std::int32_t>(row));
      }
    }
  }
  return table;
}

TrendRows trend_rows(const TrendTable& table, std::span<const DrawRecord> draws,
                     const TrendPeriod& period) {
  const std::int64_t rows = table.row_count();
  switch (period.kind) {
    case TrendPeriod::Kind::all:
      break;
    case TrendPeriod::Kind::last:
      return {std::max<std::int64_t>(0, rows - std::max<std::int64_t>(period.draws, 1)), rows};
    case TrendPeriod::Kind::dates: {
      // The rows are in the order of their dates, oldest first; of a hand-edited history out of
      // order, the rows from the first dated on or after `from` to the last dated on or before
      // `to`.
      const auto date_of = [&](std::int64_t row) -> const Date& {
        return draws[static_cast<std::size_t>(rows - 1 - row)].date;
      };
      std::int64_t first = 0;
      while (first < rows && period.from && date_of(first) < *period.from) ++first;
      std::int64_t end = rows;
      while (end > first && period.to && *period.to < date_of(end - 1)) --end;
      return {first, end};
    }
  }
  return {0, rows};
}

TrendWindow trend_window(const TrendTable& table, std::span<const DrawRecord> draws,
                         const TrendPeriod& period, std::stop_token stop) {
  StopCheck check(stop);
  TrendWindow window;
  window.period = period;
  const TrendRows rows = trend_rows(table, draws, period);
  window.first_row = rows.first_row;
  window.end_row = rows.end_row;
  window.draws = rows.end_row - rows.first_row;
  // The draws up to the window's newest, newest first: the window is their first `draws`.
  const std::span<const DrawRecord> upto =
      draws.subspan(static_cast<std::size_t>(table.row_count() - window.end_row));
  window.stats = position_stats(window.draws > 0 ? upto : upto.first(0), window.draws, 0, stop);
  for (TrendMarks& marks : window.marks) marks.cells = kTrendColumns;
  window.marks[static_cast<std::size_t>(TrendFigure::mean_gap)] = TrendMarks{};

  // The ratios and sums of the window's draws.
  std::array<std::int64_t, kFrontDigitCount + 1> odd{};
  std::array<std::int64_t, kFrontDigitCount + 1> big{};
  std::map<std::array<int, 3>, std::int64_t> remainders;
  for (std::int64_t row = window.first_row; row < window.end_row; ++row) {
    check();
    const std::optional<DrawShape> s = table.shape(row);
    if (!s) continue;
    ++window.shaped_draws;
    ++odd[static_cast<std::size_t>(s->odd)];
    ++big[static_cast<std::size_t>(s->big)];
    ++remainders[s->remainders];
    window.sums_in_band += in_band(table.sum_band, s->sum);
  }
  window.odd_even = two_part_shares(odd);
  window.big_small = two_part_shares(big);
  for (const auto& [parts, chance] : ratio_chances({0.4, 0.3, 0.3})) {
    const auto seen = remainders.find(parts);
    window.remainders.push_back(
        ShapeShare{ratio_text(parts, true), seen == remainders.end() ? 0 : seen->second, chance});
  }
  std::stable_sort(
      window.remainders.begin(), window.remainders.end(),
      [](const ShapeShare& a, const ShapeShare& b) { return a.expected_share > b.expected_share; });
  if (window.draws == 0) return window;

  std::vector<std::uint8_t> era(upto.size());  // newest first: 0 earlier rules, 1 today's
  WindowShape shape;
  shape.draws = window.draws;
  std::array<std::int64_t, 2> all_by_era{};
  for (std::size_t age = 0; age < era.size(); ++age) {
    check();
    const auto row = static_cast<std::size_t>(window.end_row - 1) - age;
    era[age] = table.rows[row].earlier_rules ? 0 : 1;
    ++all_by_era[era[age]];
    if (static_cast<std::int64_t>(age) < window.draws) ++shape.by_era[era[age]];
  }

  // The expectations: one set for each distinct pair of chances, those of the eras that occur.
  const bool both_eras = all_by_era[0] > 0 && all_by_era[1] > 0;
  std::vector<std::pair<EraChances, ChanceFigures>> by_chances;
  for (int column = 0; column < kTrendColumns; ++column) {
    EraChances chances = column_chances(column);
    if (!both_eras) {  // only one era's chance counts
      const std::size_t used = all_by_era[0] > 0 ? 0 : 1;
      chances.hit[1 - used] = chances.hit[used];
    }
    std::size_t i = 0;
    while (i < by_chances.size() && !(by_chances[i].first == chances)) ++i;
    if (i == by_chances.size()) {
      by_chances.emplace_back(chances, chance_figures(chances, era, shape, check));
    }
    const auto c = static_cast<std::size_t>(column);
    TrendColumnFigures& figures = window.columns[c];
    observe_column(table.drawn_rows[c], window, figures);
    const ChanceFigures& expected = by_chances[i].second;
    const ValueStats& stats = value_stats(window.stats, column);
    auto at = [&](TrendFigure figure) -> TrendValue& {
      return figures[static_cast<std::size_t>(figure)];
    };
    at(TrendFigure::count).expected = expected.count;
    at(TrendFigure::count).chance = stats.count_chance;
    at(TrendFigure::mean_gap).expected = expected.mean_gap;
    at(TrendFigure::current_gap).expected = expected.current_gap;
    at(TrendFigure::current_gap).chance = stats.gap_chance;
    at(TrendFigure::longest_gap).expected = expected_longest(expected.gap_survival);
    at(TrendFigure::longest_gap).chance = survival_at(
        expected.gap_survival, static_cast<std::int64_t>(at(TrendFigure::longest_gap).value));
    at(TrendFigure::longest_run).expected = expected_longest(expected.run_survival);
    at(TrendFigure::longest_run).chance = survival_at(
        expected.run_survival, static_cast<std::int64_t>(at(TrendFigure::longest_run).value));

    const std::pair<TrendFigure, double> mark_chances[] = {
        {TrendFigure::count, stats.count_mark_chance},
        {TrendFigure::longest_gap, run_mark_chance(expected.gap_survival)},
        {TrendFigure::current_gap, stats.gap_mark_chance},
        {TrendFigure::longest_run, run_mark_chance(expected.run_survival)},
    };
    for (const auto& [figure, chance] : mark_chances) {
      TrendMarks& marks = window.marks[static_cast<std::size_t>(figure)];
      marks.expected += chance;
      marks.marked += at(figure).chance < kUnusualChance;
    }
  }

  return window;
}

}  // namespace tarvelio
