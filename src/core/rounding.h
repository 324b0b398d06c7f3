// SPDX-License-Identifier: GPL-3.0-or-later
// How a difference between sequence numbers is rounded before it is counted or used: the
// window's two check boxes read as one choice, ten-thousands winning over thousands.
#pragma once

#include <cstdint>

namespace tarvelio {

enum class Rounding { none, thousand, ten_thousand };

constexpr Rounding rounding_of(bool round_to_thousand, bool round_to_ten_thousand) {
  return round_to_ten_thousand ? Rounding::ten_thousand
         : round_to_thousand   ? Rounding::thousand
                               : Rounding::none;
}

// 1, 1,000 or 10,000.
constexpr std::int64_t rounding_unit(Rounding rounding) {
  switch (rounding) {
    case Rounding::ten_thousand:
      return 10'000;
    case Rounding::thousand:
      return 1'000;
    case Rounding::none:
      break;
  }
  return 1;
}

// A difference (never negative) rounded half up to the unit.
constexpr std::int64_t round_half_up(std::int64_t difference, Rounding rounding) {
  const std::int64_t unit = rounding_unit(rounding);
  return (difference + unit / 2) / unit * unit;
}

}  // namespace tarvelio
