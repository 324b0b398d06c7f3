// SPDX-License-Identifier: GPL-3.0-or-later
// How the numbered draws spread over all 1,500 ten-thousand groups, empty groups included,
// beside what independent, uniform draws would give.
#pragma once

#include "core/sequence_entry.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvelio {

struct GroupSpread {
  std::int64_t draws = 0;            // numbered draws counted
  std::vector<std::int64_t> counts;  // draws per group; index 0 is group 1
  double expected_per_group = 0;     // draws / 1,500
  int busiest_group = 0;             // the first group with the most draws; 0 without draws
  std::int64_t empty_groups = 0;     // groups without a draw
  double expected_empty_groups = 0;  // 1,500 · (1 − 1/1,500)^draws
  // groups_holding[k]: how many groups hold k draws, for k from 0 to the most any group holds;
  // beside it 1,500 · P(X = k) for X ~ Binomial(draws, 1/1,500), the last entry taking every
  // larger k too, so that both add up to 1,500.
  std::vector<std::int64_t> groups_holding;
  std::vector<double> expected_groups_holding;
};

// Sequence numbers outside 1..15,000,000 (none that the codec makes) count for no group.
GroupSpread group_spread(std::span<const SequenceEntry> entries);

}  // namespace tarvelio
