// SPDX-License-Identifier: GPL-3.0-or-later
// Absolute differences between the sequence numbers of consecutive draws: how often each occurs
// (optionally rounded), the selection of the frequent ones, and a plain-text export of a count.
#pragma once

#include "core/game.h"

#include "core/rounding.h"
#include "core/sequence_entry.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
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

class QXCAbsoluteValueAnalyzer {
 public:
  // Prints its progress lines on standard output.
  QXCAbsoluteValueAnalyzer();
  // Prints them on `console`, which outlives the analyzer. Once `stop` is requested, a count
  // throws Stopped.
  // Rounds to the steps of `game`.
  explicit QXCAbsoluteValueAnalyzer(std::ostream& console, std::stop_token stop = {},
                                    const Game& game = kQxcGame);

  // `sequence_numbers` newest first. A period that is absent, zero or negative means every
  // consecutive pair; a larger one is capped. Ten-thousand rounding wins over thousand rounding.
  AbsoluteValueStats analyze_absolute_values(std::span<const SequenceEntry> sequence_numbers,
                                             std::optional<std::int64_t> analyze_period = {},
                                             bool round_to_thousand = false,
                                             bool round_to_ten_thousand = false) const;
  // The same with the rounding as one choice.
  AbsoluteValueStats analyze_absolute_values(std::span<const SequenceEntry> sequence_numbers,
                                             std::optional<std::int64_t> analyze_period,
                                             Rounding rounding) const;

  // The pairs whose count is at least `min_count`, stably sorted by count, descending.
  FrequentAbsoluteValues get_frequent_absolute_values(
      std::span<const AbsoluteValueCount> absolute_value_stats, std::int64_t min_count = 3) const;

  // The pairs whose count meets a count condition (a bare number means exactly that many); a
  // condition that does not parse falls back to a minimum count of 3 with a warning.
  FrequentAbsoluteValues filter_absolute_values_by_condition(
      std::span<const AbsoluteValueCount> absolute_value_stats,
      std::string_view condition = ">=3") const;

  // Writes the count as a text report, replacing `filename` atomically.
  bool export_analysis_result(std::span<const AbsoluteValueCount> absolute_value_stats,
                              const std::string& filename) const;

  const std::string lottery_type = "qxc";

 private:
  std::ostream* console_;
  std::stop_token stop_;
  const Game* game_;
};

}  // namespace tarvelio
