// SPDX-License-Identifier: GPL-3.0-or-later
// The prize table of the 7-star lottery: the six tiers with their names and amounts, and the
// winning combinations (front positions matched + back number matched) that lead to them.
#pragma once

#include "core/ticket.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarvelio {

// In table order, highest first.
enum class PrizeTier { first, second, third, fourth, fifth, sixth };

inline constexpr std::array<PrizeTier, 6> kPrizeTiers = {PrizeTier::first, PrizeTier::second,
                                                         PrizeTier::third, PrizeTier::fourth,
                                                         PrizeTier::fifth, PrizeTier::sixth};

struct PrizeTierFacts {
  std::string_view name;    // "一等奖" ... "六等奖", as shown to the user
  std::string_view amount;  // "固定500元", "浮动奖", ... as shown to the user
  int fixed_yuan;           // the fixed prize in 元; 0 for the floating first and second prizes
};

constexpr PrizeTierFacts facts(PrizeTier tier) {
  constexpr std::array<PrizeTierFacts, kPrizeTiers.size()> table = {{
      {"一等奖", "浮动奖，最高500万", 0},
      {"二等奖", "浮动奖", 0},
      {"三等奖", "固定3000元", 3000},
      {"四等奖", "固定500元", 500},
      {"五等奖", "固定30元", 30},
      {"六等奖", "固定5元", 5},
  }};
  return table[static_cast<std::size_t>(tier)];
}

constexpr std::size_t tier_index(PrizeTier tier) { return static_cast<std::size_t>(tier); }

// One winning combination: how many front positions and whether the back number matched.
struct PrizeRule {
  int front_matched;
  bool back_matched;
  PrizeTier tier;
  std::string_view condition;  // "6+1全中", "5+0", ... as shown to the user
};

// Every winning combination; any other ticket wins nothing.
inline constexpr std::array<PrizeRule, 11> kPrizeRules = {{
    {6, true, PrizeTier::first, "6+1全中"},
    {6, false, PrizeTier::second, "6+0"},
    {5, true, PrizeTier::third, "5+1"},
    {5, false, PrizeTier::fourth, "5+0"},
    {4, true, PrizeTier::fourth, "4+1"},
    {4, false, PrizeTier::fifth, "4+0"},
    {3, true, PrizeTier::fifth, "3+1"},
    {3, false, PrizeTier::sixth, "3+0"},
    {2, true, PrizeTier::sixth, "2+1"},
    {1, true, PrizeTier::sixth, "1+1"},
    {0, true, PrizeTier::sixth, "0+1"},
}};

// The rule a ticket meets, or nothing.
constexpr std::optional<PrizeRule> prize_rule(int front_matched, bool back_matched) {
  for (const PrizeRule& rule : kPrizeRules) {
    if (rule.front_matched == front_matched && rule.back_matched == back_matched) return rule;
  }
  return std::nullopt;
}

// What a ticket wins against a draw: front digits compared position by position, the back
// number matching when equal.
template <typename Front, typename Back>
constexpr std::optional<PrizeRule> grade(const Front& front_numbers, Back back_number,
                                         const Front& drawn_front_numbers, Back drawn_back_number) {
  int matched = 0;
  for (std::size_t i = 0; i < front_numbers.size(); ++i) {
    if (front_numbers[i] == drawn_front_numbers[i]) ++matched;
  }
  return prize_rule(matched, back_number == drawn_back_number);
}

static_assert(kFrontDigitCount == 6, "the prize table is written for six front digits");

}  // namespace tarvelio
