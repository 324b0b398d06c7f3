// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/difference_distribution.h"

#include "analysis/qxc_analysis_module.h"

#include <algorithm>
#include <ostream>

namespace tarvelio {

std::int64_t pairs_within(std::int64_t n, std::int64_t d) {
  if (d < 0) return 0;
  if (d >= n - 1) return n * n;
  // n pairs at distance 0 and 2(n − k) at each distance k from 1 to d.
  return n + 2 * d * n - d * (d + 1);
}

namespace {

// Pairs whose rounded difference is below `rounded`, a multiple of the unit: a difference rounds
// half up to at least `rounded` exactly when it is at least `rounded` − unit/2.
std::int64_t pairs_rounding_below(std::int64_t n, std::int64_t rounded, Rounding rounding) {
  return pairs_within(n, rounded - rounding_unit(rounding) / 2 - 1);
}

}  // namespace

DifferenceDistribution difference_distribution(std::span<const SequenceEntry> entries,
                                               std::optional<std::int64_t> period,
                                               Rounding rounding, std::int64_t bin_width,
                                               std::int64_t n, std::stop_token stop) {
  DifferenceDistribution result;
  result.rounding = rounding;
  const std::int64_t bin_count = std::max<std::int64_t>(1, (n + bin_width - 1) / bin_width);
  result.bins.resize(static_cast<std::size_t>(bin_count));
  for (std::int64_t i = 0; i < bin_count; ++i) {
    DifferenceBin& bin = result.bins[static_cast<std::size_t>(i)];
    bin.low = i * bin_width;
    bin.high = bin.low + bin_width;
  }

  std::ostream quiet(nullptr);  // the count's progress lines are not wanted here
  const AbsoluteValueStats stats =
      QXCAbsoluteValueAnalyzer(quiet, stop).analyze_absolute_values(entries, period, rounding);
  double sum = 0;
  for (const auto& [difference, count] : stats) {
    const std::int64_t bin = std::clamp<std::int64_t>(difference / bin_width, 0, bin_count - 1);
    result.bins[static_cast<std::size_t>(bin)].observed += count;
    result.pairs += count;
    sum += static_cast<double>(difference) * static_cast<double>(count);
  }
  if (result.pairs > 0) result.observed_mean = sum / static_cast<double>(result.pairs);

  const auto all_pairs = static_cast<double>(n * n);
  const auto pairs = static_cast<double>(result.pairs);
  for (std::size_t i = 0; i < result.bins.size(); ++i) {
    DifferenceBin& bin = result.bins[i];
    const std::int64_t below_high =
        i + 1 == result.bins.size() ? n * n : pairs_rounding_below(n, bin.high, rounding);
    const std::int64_t in_bin = below_high - pairs_rounding_below(n, bin.low, rounding);
    bin.expected = pairs * static_cast<double>(in_bin) / all_pairs;
  }

  // Each rounded value r takes the differences from r − unit/2 up to the next value's start.
  const std::int64_t unit = rounding_unit(rounding);
  double weighted = 0;
  for (std::int64_t rounded = unit; rounded - unit / 2 <= n - 1; rounded += unit) {
    const std::int64_t at = pairs_rounding_below(n, rounded + unit, rounding) -
                            pairs_rounding_below(n, rounded, rounding);
    weighted += static_cast<double>(rounded) * static_cast<double>(at);
  }
  result.expected_mean = weighted / all_pairs;
  return result;
}

}  // namespace tarvelio
