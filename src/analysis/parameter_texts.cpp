// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/parameter_texts.h"

#include "core/text_utils.h"

namespace tarvelio {

namespace {

// Reads the typed parameter fields into values that a prediction can use. Blank or unreadable
// conditions fall back to a minimum count of 3, and an unreadable period becomes null, while an
// unreadable maximum is returned as a failure.
constexpr std::string_view kBlankCondition = ">=3";
// Has to agree with kBlankCondition, so that blank and unreadable texts select alike.
constexpr CountCondition kUnreadableCondition{CountOperator::greater_equal, 3};

}  // namespace

std::optional<TypedNumber> read_typed_number(std::string_view typed) {
  const auto value = text::parse_whole_number(typed, text::Overflow::saturate);
  if (!value) return std::nullopt;
  // Rebuild the decimal text from the digits typed, so that it stays exact beyond 64 bits.
  const std::string_view trimmed = text::trim(typed);
  std::string digits;
  std::size_t pos = 0;
  bool negative = false;
  while (pos < trimmed.size()) {
    const char32_t c = text::next_code_point(trimmed, pos);
    if (c == '-') negative = true;
    if (const auto d = text::digit_value(c)) {
      // Skips leading zeros and writes any Unicode digit as ASCII: \"-007\" becomes \"-7\".
      if (!(digits.empty() && *d == 0)) digits.push_back(static_cast<char>('0' + *d));
    }
  }
  // No digits left means that only zeros were typed, so \"-0\" also reads as plain \"0\".
  if (digits.empty()) return TypedNumber{0, "0"};
  return TypedNumber{*value, (negative ? "-" : "") + digits};
}

std::optional<std::int64_t> parse_period(std::string_view period_text) {
  return text::parse_whole_number(period_text, text::Overflow::saturate);
}

std::string condition_text(std::string_view min_text) {
  const std::string_view trimmed = text::trim(min_text);
  return std::string(trimmed.empty() ? kBlankCondition : trimmed);
}

PredictionCondition::PredictionCondition(std::string_view condition_text)
    : condition_(parse_count_condition(condition_text).value_or(kUnreadableCondition)) {}

Result<std::int64_t> read_max_predictions(std::string_view max_text) {
  const auto typed = text::parse_whole_number(max_text, text::Overflow::saturate);
  if (!typed) {
    return Failure{"最大预测数必须是整数，当前输入：“" + std::string(max_text) + "”"};
  }
  return max_predictions_meant(*typed);
}

}  // namespace tarvelio
