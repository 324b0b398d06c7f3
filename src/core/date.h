// SPDX-License-Identifier: GPL-3.0-or-later
// A calendar date as the draw history writes it (YYYY-MM-DD).
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelio {

struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;

  // A four-digit year, "-", a month of one or two digits, "-", a day of one or two digits,
  // naming a real day of the Gregorian calendar. Digits may be any Unicode decimal digits.
  static std::optional<Date> parse(std::string_view text);
  // A day of the Gregorian calendar in the years 1 to 9999.
  static bool is_valid(int year, int month, int day);

  // YYYY-MM-DD, zero-filled.
  std::string to_string() const;
  // The same added to the end of `out`.
  void append_to(std::string& out) const;

  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace tarvelio
