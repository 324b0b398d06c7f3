// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode-aware text helpers shared by every unit: white space and decimal digits in the
// Unicode sense (Qt's Unicode tables), UTF-8 handling, number parsing and fixed-width formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio::text {

namespace detail {
bool is_white_space_non_ascii(char32_t c);
std::optional<int> digit_value_non_ascii(char32_t c);
char32_t next_code_point_non_ascii(std::string_view s, std::size_t& pos);
}  // namespace detail

// Unicode White_Space property: tab, LF, CR, blank, U+3000 and the like.
inline bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return detail::is_white_space_non_ascii(c);
}

// Value 0-9 of a decimal digit (general category Nd: ASCII, full-width, Arabic-Indic ...).
inline std::optional<int> digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c < 0x80) return std::nullopt;
  return detail::digit_value_non_ascii(c);
}

// Decodes one code point at `pos` (< s.size()), advancing it. Malformed input yields U+FFFD
// and consumes the maximal invalid subpart, as the Unicode standard recommends.
inline char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(s[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  return detail::next_code_point_non_ascii(s, pos);
}

// Position of the first byte that does not belong to valid UTF-8, if any.
std::optional<std::size_t> find_invalid_utf8(std::string_view bytes);

// The bytes with every malformed sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

std::u32string to_u32(std::string_view utf8);
void append_utf8(std::string& out, char32_t c);
std::string to_utf8(std::u32string_view s);
std::size_t code_point_count(std::string_view utf8);

// Strips Unicode white space from both ends.
std::string_view trim(std::string_view s);

// Cuts at runs of Unicode white space; leading and trailing white space gives no empty fields.
std::vector<std::string_view> split_white_space(std::string_view s);

// The same without allocating: stores the first fields.size() fields and returns how many
// fields there are in all.
std::size_t split_white_space(std::string_view s, std::span<std::string_view> fields);

enum class Overflow {
  reject,   // a value outside the result type does not parse
  saturate  // it parses as the largest (or smallest) value; for thresholds of any length
};

// A whole number: optional white space, an optional ASCII "+" or "-", one or more Unicode
// decimal digits, optional white space. Nothing else.
std::optional<std::int64_t> parse_whole_number(std::string_view s,
                                               Overflow overflow = Overflow::reject);

// As parse_whole_number, limited to the range of int.
std::optional<int> parse_int(std::string_view s);

// 1234567 -> "1,234,567"; -1234 -> "-1,234".
std::string group_thousands(std::int64_t value);

// `s` with every control character written out, so that a message quoting it shows it and
// goes on past it: "\0", "\t", "\n", "\r" and otherwise "\x1B" or "\u0085"; malformed
// bytes become U+FFFD.
std::string visible(std::string_view s);

// `s` whole when it has at most `max_code_points` code points, otherwise its first
// `max_code_points` followed by "…", control characters written out as `visible` does: for
// quoting outside input in messages.
std::string excerpt(std::string_view s, std::size_t max_code_points = 32);

// Left-aligns `s` in a field of `width` code points; a longer text is kept whole.
std::string pad_right(std::string_view s, std::size_t width);

}  // namespace tarvelio::text
