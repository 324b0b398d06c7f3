// SPDX-License-Identifier: GPL-3.0-or-later
// A calendar date as the draw history writes it (YYYY-MM-DD).
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelio {

// At namespace scope, so that a check at run time reads the table rather than first building
// it on the stack.
inline constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;

  // A four-digit year, "-", a month of one or two digits, "-", a day of one or two digits,
  // naming a real day of the Gregorian calendar. Digits may be any Unicode decimal digits.
  static std::optional<Date> parse(std::string_view text);
  static constexpr bool is_valid(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : kDaysInMonth[month - 1];
    return day <= last;
  }

  // YYYY-MM-DD, zero-filled.
  std::string to_string() const;
  // The same added to the end of `out`.
  void append_to(std::string& out) const;

  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace tarvelio
