// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/count_condition.h"

#include "core/text_utils.h"

#include <utility>

namespace tarvelio {

namespace {

// Two-character operators first, so that ">=8" is read as ">=" and not as ">" before "=8".
constexpr std::pair<std::string_view, CountOperator> kOperators[] = {
    {">=", CountOperator::greater_equal}, {"<=", CountOperator::less_equal},
    {">", CountOperator::greater},        {"=", CountOperator::equal},
    {"<", CountOperator::less},
};

}  // namespace

bool CountCondition::matches(std::int64_t count, CountOperator missing_operator_means) const {
  switch (op.value_or(missing_operator_means)) {
    case CountOperator::greater_equal:
      return count >= threshold;
    case CountOperator::less_equal:
      return count <= threshold;
    case CountOperator::greater:
      return count > threshold;
    case CountOperator::equal:
      return count == threshold;
    case CountOperator::less:
      return count < threshold;
  }
  return false;
}

std::optional<CountCondition> parse_count_condition(std::string_view text) {
  std::string_view rest = text::trim(text);
  CountCondition condition;
  for (const auto& [symbol, op] : kOperators) {
    if (rest.starts_with(symbol)) {
      condition.op = op;
      rest.remove_prefix(symbol.size());
      break;
    }
  }
  rest = text::trim(rest);
  if (rest.empty()) return std::nullopt;
  // The number parser would take a sign; here the threshold must start with a digit.
  std::size_t pos = 0;
  if (!text::digit_value(text::next_code_point(rest, pos))) return std::nullopt;
  const auto threshold = text::parse_whole_number(rest, text::Overflow::saturate);
  if (!threshold) return std::nullopt;
  condition.threshold = *threshold;
  return condition;
}

}  // namespace tarvelio
