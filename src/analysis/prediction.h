// SPDX-License-Identifier: GPL-3.0-or-later
// Candidate tickets for the next draw: the latest sequence number plus and minus the frequent
// differences, with randomly chosen low digits that no draw has used when the differences were
// rounded, and a plain-text export of the tickets.
#pragma once

#include "analysis/differences.h"
#include "core/rounding.h"
#include "core/sequence_codec.h"
#include "core/sequence_entry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelio {

struct SequencePrediction {
  int seq_num = 0;
  std::int64_t abs_val = 0;  // the difference that produced it

  friend bool operator==(const SequencePrediction&, const SequencePrediction&) = default;
};

struct PredictedTicket {
  std::array<int, 6> front_numbers{};
  int back_number = 0;
  int seq_num = 0;
  std::int64_t abs_val = 0;

  friend bool operator==(const PredictedTicket&, const PredictedTicket&) = default;
};

// The last-`digits` suffixes that a history's sequence numbers have used, for a caller that
// predicts again and again from a history that grows by one draw at a time (the backtest), so
// that no call has to read the whole history.
class UsedSuffixes {
 public:
  explicit UsedSuffixes(int digits);

  int digits() const { return digits_; }
  void add(int sequence_number) {
    // Non-negative remainder, so that even a stray negative number names a real suffix.
    used_[static_cast<std::size_t>((sequence_number % modulus_ + modulus_) % modulus_)] = 1;
  }
  bool used(int suffix) const { return used_[static_cast<std::size_t>(suffix)] != 0; }

 private:
  int digits_;
  int modulus_;
  std::vector<unsigned char> used_;
};

// How many low digits a prediction picks at random under a rounding: 4 for ten-thousands,
// 3 for thousands, none without rounding.
int random_suffix_digits(Rounding rounding, const Game& game = kQxcGame);

// The draws whose low digits a prediction avoids: numbered draws, bare sequence numbers or the
// suffixes such draws used, viewed (not copied) for the duration of one call.
// Default-constructed means absent.
class HistoricalSequences {
 public:
  HistoricalSequences() = default;
  HistoricalSequences(std::span<const SequenceEntry> entries) : entries_(entries) {}
  HistoricalSequences(std::span<const int> numbers) : numbers_(numbers) {}
  HistoricalSequences(const std::vector<SequenceEntry>& entries)
      : entries_(std::span<const SequenceEntry>(entries)) {}
  HistoricalSequences(const std::vector<int>& numbers) : numbers_(std::span<const int>(numbers)) {}
  HistoricalSequences(const UsedSuffixes& suffixes) : suffixes_(&suffixes) {}

  bool empty() const { return entries_.empty() && numbers_.empty() && suffixes_ == nullptr; }

  // The used suffixes when the history was given as such, else null.
  const UsedSuffixes* used_suffixes() const { return suffixes_; }

  template <typename Visit>
  void for_each(Visit&& visit) const {
    for (const SequenceEntry& entry : entries_) visit(entry.sequence_number);
    for (int number : numbers_) visit(number);
  }

 private:
  std::span<const SequenceEntry> entries_;
  std::span<const int> numbers_;
  const UsedSuffixes* suffixes_ = nullptr;
};

// The working state of one prediction call's suffix picks (the last `random_digits` digits of
// a number). Used suffixes start as those of the history; every pick of the call is added and
// counted. Free suffixes and the call's least-used picks are each kept so that a uniform pick
// and its bookkeeping cost O(1).
class SuffixWorkingState {
 public:
  SuffixWorkingState(int random_digits, const HistoricalSequences& history,
                     std::mt19937_64 generator);

  int modulus() const { return modulus_; }  // 10^random_digits
  bool is_used(int suffix) const { return free_position_[index(suffix)] < 0; }
  bool in_batch(int suffix) const { return usage_[index(suffix)] > 0; }
  std::int64_t usage_count(int suffix) const { return usage_[index(suffix)]; }
  std::size_t used_count() const { return static_cast<std::size_t>(modulus_) - free_.size(); }

  // A uniform choice among the free suffixes or, when none is free, among the call's picks
  // used least so far; null when there is neither.
  std::optional<int> choose();

  // Marks `suffix` as picked once more in this call.
  void record(int suffix);

 private:
  static std::size_t index(int suffix) { return static_cast<std::size_t>(suffix); }
  int pick_from(const std::vector<int>& candidates);

  int modulus_;
  std::vector<int> free_;                   // suffixes neither historical nor picked, in any order
  std::vector<int> free_position_;          // index into free_, -1 when used
  std::vector<std::int64_t> usage_;         // picks in this call
  std::vector<std::vector<int>> by_usage_;  // by_usage_[k]: the suffixes picked k times
  std::vector<int> usage_position_;         // index into by_usage_[usage_[s]]
  std::size_t least_usage_ = 0;             // 0 while nothing has been picked
  std::mt19937_64 generator_;
};

class QXCPredictionAnalyzer {
 public:
  // Without a converter (predict_next_lottery_numbers then only says it needs one), or with one,
  // printing the console lines on standard output.
  QXCPredictionAnalyzer();
  explicit QXCPredictionAnalyzer(std::shared_ptr<const QXCSequenceNumberConverter> converter);
  // The converter is shared so that it outlives a prediction still running when the owner
  // replaces its engines; `console` outlives the analyzer. `fixed_seed` is for tests only:
  // without it every call seeds its generator from std::random_device. Once `stop` is
  // requested, a prediction throws Stopped.
  QXCPredictionAnalyzer(std::shared_ptr<const QXCSequenceNumberConverter> converter,
                        std::ostream& console,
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
