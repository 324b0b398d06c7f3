// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/group_spread.h"

#include "core/portable_math.h"
#include "core/ticket.h"

#include <algorithm>
#include <cmath>

namespace tarvelio {

// Tallies the numbered draws per group, then sets the tally beside the binomial model of uniform
// draws. Counting comes first, since the busiest group, the empty groups and the histogram are all
// read from spread.counts. With groups 1, 1 and 7 drawn, groups_holding becomes {1498, 1, 1}.
// Without draws both histograms have a single entry, 1,500.
GroupSpread group_spread(std::span<const SequenceEntry> entries) {
  GroupSpread spread;
  spread.counts.assign(kGroupCount, 0);
  for (const SequenceEntry& entry : entries) {
    const int group = group_of(entry.sequence_number);
    // A skipped entry is left out of draws too, so that draws stays the sum of counts.
    if (group < 1 || group > kGroupCount) continue;
    ++spread.counts[static_cast<std::size_t>(group - 1)];
    ++spread.draws;
  }
  const auto draws = static_cast<double>(spread.draws);
  spread.expected_per_group = draws / kGroupCount;
  if (spread.draws > 0) {
    const auto busiest = std::max_element(spread.counts.begin(), spread.counts.end());
    spread.busiest_group = static_cast<int>(busiest - spread.counts.begin()) + 1;
  }
  spread.empty_groups = std::count(spread.counts.begin(), spread.counts.end(), 0);
  // Each group stays empty with chance (1 − 1/1,500)^draws.
  spread.expected_empty_groups =
      kGroupCount * portable::exp(draws * portable::log1p(-1.0 / kGroupCount));

  const std::int64_t most = *std::max_element(spread.counts.begin(), spread.counts.end());
  spread.groups_holding.assign(static_cast<std::size_t>(most + 1), 0);
  for (const std::int64_t count : spread.counts)
    ++spread.groups_holding[static_cast<std::size_t>(count)];
  // The binomial's terms through logarithms, which stay finite for any number of draws.
  const double p = 1.0 / kGroupCount;
  double below = 0;
  // k stays below most, which is at most draws, so the lgamma arguments stay positive.
  for (std::int64_t k = 0; k < most; ++k) {
    const auto kk = static_cast<double>(k);
    const double chance = portable::exp(portable::lgamma(draws + 1) - portable::lgamma(kk + 1) -
                                        portable::lgamma(draws - kk + 1) + kk * portable::log(p) +
                                        (draws - kk) * portable::log1p(-p));
    spread.expected_groups_holding.push_back(kGroupCount * chance);
    below += chance;
  }
  // Rounding can carry below past 1, which would make the tail negative.
  spread.expected_groups_holding.push_back(kGroupCount * std::max(0.0, 1 - below));
  return spread;
}

}  // namespace tarvelio
