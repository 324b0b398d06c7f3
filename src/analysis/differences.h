// SPDX-License-Identifier: GPL-3.0-or-later
// Absolute differences between the sequence numbers of consecutive draws: how often each occurs
// (optionally rounded), the selection of the frequent ones, and a plain-text export of a count.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tarvelio {

// (absolute difference, number of occurrences)
using AbsoluteValueCount = std::pair<std::int64_t, std::int64_t>;

// Each difference once, count descending; equal counts in order of first occurrence in a scan
// that starts with the newest pair of draws.
using AbsoluteValueStats = std::vector<AbsoluteValueCount>;

// Selected (difference, count) pairs, count descending; what the prediction engine takes.
using FrequentAbsoluteValues = std::vector<AbsoluteValueCount>;

}  // namespace tarvelio
