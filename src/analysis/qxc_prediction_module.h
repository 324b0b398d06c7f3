// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the prediction engine: QXCPredictionAnalyzer. The predicted tickets and the
// suffix picks live in analysis/prediction.
#pragma once

#include "analysis/prediction.h"
#include "analysis/qxc_analysis_module.h"
#include "core/qxc_core_algorithm.h"
#include "core/rounding.h"
#include "core/sequence_entry.h"

#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelio {

class QXCPredictionAnalyzer {
 public:
  // The converter is shared so that it outlives a prediction still running when the owner
  // replaces its engines. `fixed_seed` is for tests only: without it every call seeds its
  // generator from std::random_device. Once `stop` is requested, a prediction throws Stopped.
  explicit QXCPredictionAnalyzer(std::shared_ptr<const QXCSequenceNumberConverter> converter = {},
                                 std::ostream& console = std::cout,
                                 std::optional<std::uint64_t> fixed_seed = std::nullopt,
                                 std::stop_token stop = {});

  // The distinct candidates in candidate order, cut to `max_predictions`, then stably ordered
  // by the count of their difference, largest first. `condition` is only shown.
  std::vector<SequencePrediction> predict_next_sequence(
      std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
      std::string_view condition = ">=3", std::int64_t max_predictions = 100,
      bool round_to_thousand = false, bool round_to_ten_thousand = false,
      const HistoricalSequences& historical_sequences = {}) const;
  // The same with the rounding as one choice.
  std::vector<SequencePrediction> predict_next_sequence(
      std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
      std::string_view condition, std::int64_t max_predictions, Rounding rounding,
      const HistoricalSequences& historical_sequences = {}) const;

  // The predictions decoded into tickets, those outside `sequence_range` (lowest, highest)
  // left out. Needs a converter.
  std::vector<PredictedTicket> predict_next_lottery_numbers(
      std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
      std::string_view condition = ">=3", std::int64_t max_predictions = 100,
      bool round_to_thousand = false, bool round_to_ten_thousand = false,
      const HistoricalSequences& historical_sequences = {},
      std::optional<std::pair<std::int64_t, std::int64_t>> sequence_range = std::nullopt) const;
  // The same with the rounding as one choice.
  std::vector<PredictedTicket> predict_next_lottery_numbers(
      std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
      std::string_view condition, std::int64_t max_predictions, Rounding rounding,
      const HistoricalSequences& historical_sequences = {},
      std::optional<std::pair<std::int64_t, std::int64_t>> sequence_range = std::nullopt) const;

  // Writes the tickets as a text list, replacing `filename` atomically.
  bool export_predictions(std::span<const PredictedTicket> predictions,
                          const std::string& filename) const;

  // Present and within 1 to the converter's number of tickets (15,000,000 without one).
  bool _is_valid_sequence(std::optional<std::int64_t> sequence) const;

  // `base` (a valid number) with its last digits replaced by a suffix chosen from `state`;
  // `base` itself when no suffix is available or the result would be out of range.
  std::int64_t _randomize_suffix(std::int64_t base, SuffixWorkingState& state) const;

  const std::string lottery_type = "qxc";
  const std::shared_ptr<const QXCSequenceNumberConverter> converter;

 private:
  std::mt19937_64 make_generator() const;

  std::ostream* console_;
  std::optional<std::uint64_t> fixed_seed_;
  std::stop_token stop_;
};

}  // namespace tarvelio
