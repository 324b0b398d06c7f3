// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/group_spread.h"

#include "core/portable_math.h"
#include "core/ticket.h"

#include <algorithm>
#include <cmath>

namespace tarvelio {

GroupSpread group_spread(std::span<const SequenceEntry> entries) {
  GroupSpread spread;
  spread.counts.assign(kGroupCount, 0);
  for (const SequenceEntry& entry : entries) {
    const int group = group_of(entry.sequence_number);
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
  return spread;
}

}  // namespace tarvelio
