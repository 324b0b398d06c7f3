// SPDX-License-Identifier: GPL-3.0-or-later
// How the prediction's parameter fields are read, wherever a prediction is made (the prediction
// command, the backtest, the charts): the period, the count condition and the maximum.
#pragma once

#include "analysis/count_condition.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelio {

// A whole number as typed into a field: its value for the engines (saturated, so that a period
// or maximum of any length still means "everything") and its plain decimal text for messages.
struct TypedNumber {
  std::int64_t value = 0;
  std::string text;
};

// Null unless the text is a whole number: blanks around it, a sign and Unicode digits allowed,
// any length.
std::optional<TypedNumber> read_typed_number(std::string_view typed);

// The period typed into "分析期数:": a whole number, or null for every other text, meaning all
// draws (as zero or a negative number does to those that count).
std::optional<std::int64_t> parse_period(std::string_view period_text);

// A period as a limit: null when it means all draws, as an absent, zero or negative one does.
constexpr std::optional<std::int64_t> period_limit(std::optional<std::int64_t> period) {
  return period && *period > 0 ? period : std::nullopt;
}

// The condition typed into "最小次数:" as reports show it: trimmed, ">=3" when blank.
std::string condition_text(std::string_view min_text);

// The count condition that a prediction keeps differences by, read from condition_text: a bare
// number means "at least", and a text that does not read means ">=3", silently.
class PredictionCondition {
 public:
  explicit PredictionCondition(std::string_view condition_text);

  bool keeps(std::int64_t count) const {
    return condition_.matches(count, CountOperator::greater_equal);
  }

 private:
  CountCondition condition_;
};

// The number of tickets a maximum asks for: 0 means 100, as in the window.
constexpr std::int64_t max_predictions_meant(std::int64_t maximum) {
  return maximum == 0 ? 100 : maximum;
}

// The maximum typed into "最大预测:" (max_predictions_meant of the whole number), or a failure
// that quotes the text when it is not a whole number.
Result<std::int64_t> read_max_predictions(std::string_view max_text);

}  // namespace tarvelio
