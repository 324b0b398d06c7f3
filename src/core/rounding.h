// SPDX-License-Identifier: GPL-3.0-or-later
// How a difference between sequence numbers is rounded before it is counted or used: the
// window's two check boxes read as one choice, ten-thousands winning over thousands. In every
// game `thousand` is its finer rounding step and `ten_thousand` its coarser one (七星彩 千位 and
// 万位, 排列5 百位 and 千位, the 3-digit games 十位 and 百位).
#pragma once

#include "core/game.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvelio {

enum class Rounding { none, thousand, ten_thousand };

constexpr Rounding rounding_of(bool round_to_thousand, bool round_to_ten_thousand) {
  return round_to_ten_thousand ? Rounding::ten_thousand
         : round_to_thousand   ? Rounding::thousand
                               : Rounding::none;
}

// Which of a game's two steps a rounding rounds to: 0 the finer, 1 the coarser, -1 none.
constexpr int rounding_step(Rounding rounding) {
  return rounding == Rounding::ten_thousand ? 1 : rounding == Rounding::thousand ? 0 : -1;
}

// 1, or the unit of the game's finer or coarser step.
constexpr std::int64_t rounding_unit(Rounding rounding, const Game& game) {
  const int step = rounding_step(rounding);
  return step < 0 ? 1 : game.step_units[static_cast<std::size_t>(step)];
}

// 1, 1,000 or 10,000: 七星彩's.
constexpr std::int64_t rounding_unit(Rounding rounding) {
  return rounding_unit(rounding, kQxcGame);
}

// The game's name of the step rounded to ("万位"); empty for none.
constexpr std::string_view rounding_step_name(Rounding rounding, const Game& game) {
  const int step = rounding_step(rounding);
  return step < 0 ? std::string_view() : game.step_names[static_cast<std::size_t>(step)];
}

// A difference (never negative) rounded half up to the game's unit (七星彩's by default).
constexpr std::int64_t round_half_up(std::int64_t difference, Rounding rounding,
                                     const Game& game = kQxcGame) {
  const std::int64_t unit = rounding_unit(rounding, game);
  return (difference + unit / 2) / unit * unit;
}

}  // namespace tarvelio
