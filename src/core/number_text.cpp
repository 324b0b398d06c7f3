// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/number_text.h"

#include "core/text_utils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tarvelio {

// Turns numbers into display text. The fractional forms all rest on fixed_text, whose to_chars
// ignores the locale; the others pick the decimals, scale or group, and append a unit. Text too
// long for the buffer comes back empty.
std::string fixed_text(double value, int decimals) {
  std::array<char, 512> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
  return std::string(buffer.data(), ec == std::errc() ? end : buffer.data());
}

std::string count_text(std::int64_t count) { return text::group_thousands(count); }

std::string decimal_text(double value, int decimals) {
  std::string text = fixed_text(value, decimals);
  const std::size_t first = text.starts_with('-') ? 1 : 0;
  const std::size_t point = std::min(text.find('.'), text.size());
  // Not for "inf" or "nan", which have no digits to group.
  if (point <= first || text[first] < '0' || text[first] > '9') return text;
  // Works from the right so that earlier positions stay valid: "-1234567.50" becomes
  // "-1234,567.50", then "-1,234,567.50".
  for (std::size_t at = point; at > first + 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}

std::string expected_count_text(double expected) {
  if (!(expected > 0) || expected >= 0.01) return decimal_text(expected, 2);
  // For 0.0067 the floored logarithm is -3, giving 1 + 3 = 4 decimals.
  return fixed_text(expected, 1 - static_cast<int>(std::floor(std::log10(expected))));
}

std::string yuan_text(double amount) {
  // In fen, so that 2142.545 and its neighbours round once, and 1894.999 reads "1,895元".
  const double fen = std::round(amount * 100);
  // Beyond this bound the cast to a 64-bit integer could overflow, so such amounts stay ungrouped.
  if (!std::isfinite(fen) || std::fabs(fen) >= 9.0e18) return fixed_text(amount, 2) + "元";
  const auto whole_fen = static_cast<std::int64_t>(fen);
  const std::int64_t yuan = whole_fen / 100;
  const std::int64_t cents = whole_fen % 100;
  // Integer division drops the sign of -0.50 (-50 / 100 is 0), so it is put back here.
  std::string text = whole_fen < 0 && yuan == 0 ? "-0" : count_text(yuan);
  if (cents != 0) {
    const std::int64_t c = cents < 0 ? -cents : cents;
    text += '.';
    text += static_cast<char>('0' + c / 10);
    text += static_cast<char>('0' + c % 10);
  }
  return text + "元";
}

std::string chance_text(double probability) {
  const double value = probability * 100;
  int decimals = 2;
  if (value > 0 && value < 10) {
    // 1.458 has a floored logarithm of 0 and gets 3 decimals; 0.5 has -1 and gets 4.
    decimals = std::max(2, 3 - static_cast<int>(std::floor(std::log10(value))));
  }
  return fixed_text(value, decimals) + "%";
}

std::string share_text(double share) { return fixed_text(share * 100, 2) + "%"; }

}  // namespace tarvelio
