// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date.h"

#include "core/text_utils.h"

#include <QtCore/QDate>

#include <cstdio>

namespace tarvelio {

namespace {

// Reads between `min_digits` and `max_digits` decimal digits, nothing else.
std::optional<int> read_digits(std::string_view part, std::size_t min_digits,
                               std::size_t max_digits) {
  int value = 0;
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < part.size()) {
    // Counts code points, not bytes, so a digit that takes several bytes in UTF-8 still uses up
    // one place.
    const auto digit = text::digit_value(text::next_code_point(part, pos));
    // The count is checked before the digit is added, so with parse's limit of four digits `value`
    // stays within 9999.
    if (!digit || ++count > max_digits) return std::nullopt;
    value = value * 10 + *digit;
  }
  if (count < min_digits) return std::nullopt;
  return value;
}

}  // namespace

bool Date::is_valid(int year, int month, int day) {
  // QDate also accepts years below 1 and above 9999, which would not fit the four-digit form.
  return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

std::optional<Date> Date::parse(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // For "2024-3-15" the dashes are at 4 and 6, so the month is one character from 5 and the day
  // starts at 7. A third dash lands in the day part, where read_digits refuses it.
  const auto year = read_digits(text.substr(0, first), 4, 4);
  const auto month = read_digits(text.substr(first + 1, second - first - 1), 1, 2);
  const auto day = read_digits(text.substr(second + 1), 1, 2);
  if (!year || !month || !day || !is_valid(*year, *month, *day)) return std::nullopt;
  return Date{*year, *month, *day};
}

std::string Date::to_string() const {
  std::string text;
  append_to(text);
  return text;
}

void Date::append_to(std::string& out) const {
  // The fields are public and may hold values parse would refuse; within these ranges each
  // expression gives one digit, as year 987 gives 0, 9, 8, 7.
  if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99) {
    // Without a formatted print: a history of a million draws is written through here.
    const char text[] = {static_cast<char>('0' + year / 1000),
                         static_cast<char>('0' + year / 100 % 10),
                         static_cast<char>('0' + year / 10 % 10),
                         static_cast<char>('0' + year % 10),
                         '-',
                         static_cast<char>('0' + month / 10),
                         static_cast<char>('0' + month % 10),
                         '-',
                         static_cast<char>('0' + day / 10),
                         static_cast<char>('0' + day % 10)};
    // The array has no terminating null, so its length is passed.
    out.append(text, sizeof text);
    return;
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  out += buffer;
}

}  // namespace tarvelio
