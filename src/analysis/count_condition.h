// SPDX-License-Identifier: GPL-3.0-or-later
// Count conditions such as ">=8", "< 3" or "5": an optional comparison operator and a threshold,
// tested against an occurrence count. What a missing operator means is up to each user.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelio {

enum class CountOperator { greater_equal, less_equal, greater, equal, less };

struct CountCondition {
  std::optional<CountOperator> op;  // absent for a bare number
  // Saturated at the largest std::int64_t, so a threshold of any length still compares
  // correctly with every count.
  std::int64_t threshold = 0;

  bool matches(std::int64_t count, CountOperator missing_operator_means) const;

  friend bool operator==(const CountCondition&, const CountCondition&) = default;
};

// Null unless the whole text, trimmed of Unicode white space, is an optional operator (">=",
// "<=", ">", "=", "<"), optional white space and one or more Unicode decimal digits.
std::optional<CountCondition> parse_count_condition(std::string_view text);

}  // namespace tarvelio
