// SPDX-License-Identifier: GPL-3.0-or-later
// The absolute differences between consecutive draws' sequence numbers as a histogram, beside
// the histogram that independent, uniform draws would give: for X and Y uniform on 1..N,
// P(|X − Y| = d) is 1/N for d = 0 and 2(N − d)/N² for d > 0, counted exactly.
#pragma once

#include "core/rounding.h"
#include "core/sequence_entry.h"
#include "core/ticket.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace tarvelio {

struct DifferenceBin {
  std::int64_t low = 0;   // the smallest rounded difference in the bin
  std::int64_t high = 0;  // one past the largest; the last bin also takes everything above
  std::int64_t observed = 0;
  double expected = 0;  // for as many pairs of independent uniform draws
};

struct DifferenceDistribution {
  Rounding rounding = Rounding::none;
  std::int64_t pairs = 0;  // consecutive pairs counted
  std::vector<DifferenceBin> bins;
  double observed_mean = 0;  // of the rounded differences; 0 without pairs
  double expected_mean = 0;  // of the rounded difference of two independent uniform draws
};

inline constexpr std::int64_t kDifferenceBinWidth = 1'000'000;

// Of the n² ordered pairs of numbers 1..n, how many lie at most d apart (0 for d < 0).
std::int64_t pairs_within(std::int64_t n, std::int64_t d);

// `entries` newest first; the period as the difference count takes it (absent or not positive:
// every consecutive pair; a larger one is capped). `bin_width` must be a multiple of the rounding
// unit, so that every rounded difference falls wholly in one bin; `n` is the range of the
// sequence numbers. Once `stop` is requested, it throws Stopped.
DifferenceDistribution difference_distribution(std::span<const SequenceEntry> entries,
                                               std::optional<std::int64_t> period,
                                               Rounding rounding,
                                               std::int64_t bin_width = kDifferenceBinWidth,
                                               std::int64_t n = kTicketCount,
                                               std::stop_token stop = {});

}  // namespace tarvelio
