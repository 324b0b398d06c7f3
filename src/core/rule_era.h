// SPDX-License-Identifier: GPL-3.0-or-later
// The game's rules by era. Until issue 20099 (2020-10-11) a draw was seven digits 0-9, so the
// seventh number (our back number) was 0-9; from issue 20100 (2020-10-13) on it is 0-14. The era
// is decided by a draw's date, because sources write issue numbers differently (20100, 2020100).
#pragma once

#include "core/date.h"
#include "core/ticket.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelio {

enum class RuleEra {
  seven_digits,  // before 2020-10-13: every number 0-9
  current        // from 2020-10-13: six front digits 0-9 and a back number 0-14
};

inline constexpr Date kCurrentRulesStart{2020, 10, 13};
// As results sites name the first draw under today's rules.
inline constexpr std::string_view kCurrentRulesFirstIssue = "20100";

constexpr RuleEra rule_era(const Date& draw_date) {
  return draw_date < kCurrentRulesStart ? RuleEra::seven_digits : RuleEra::current;
}

// How many back numbers a draw of the era can have: 10 (0-9) or 15 (0-14).
constexpr int back_number_count(RuleEra era) {
  return era == RuleEra::current ? kBackNumberCount : 10;
}

// A front digit is 0-9 in every era.
constexpr bool front_digit_allowed(std::int64_t digit) { return digit >= 0 && digit <= 9; }

constexpr bool back_number_allowed(RuleEra era, std::int64_t back_number) {
  return back_number >= 0 && back_number < back_number_count(era);
}

// The chance that a uniformly random draw of the era has `back_number`: 1/10 or 1/15 in range,
// 0 outside (10-14 can never be drawn under the earlier rules).
constexpr double back_number_chance(RuleEra era, std::int64_t back_number) {
  return back_number_allowed(era, back_number) ? 1.0 / back_number_count(era) : 0.0;
}

// The chance of one front digit at its position, the same in both eras.
inline constexpr double kFrontDigitChance = 0.1;

// Whether six front values and a back number can be a draw of the era.
template <typename Front>
constexpr bool draw_follows_rules(RuleEra era, const Front& front_numbers,
                                  std::int64_t back_number) {
  for (const auto& digit : front_numbers) {
    if (!front_digit_allowed(digit)) return false;
  }
  return back_number_allowed(era, back_number);
}

// Chinese names for reports: "旧规则（7位数字均为0-9）", "现行规则（后区0-14）".
constexpr std::string_view rule_era_name(RuleEra era) {
  return era == RuleEra::current ? "现行规则（后区0-14）" : "旧规则（7位数字均为0-9）";
}

// "2020-10-13（第20100期）起的现行规则": the rules the prize table and today's figures are for.
inline std::string current_rules_since() {
  return kCurrentRulesStart.to_string() + "（第" + std::string(kCurrentRulesFirstIssue) +
         "期）起的现行规则";
}

}  // namespace tarvelio
