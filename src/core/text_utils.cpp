// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text_utils.h"

#include <QtCore/QChar>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarvelio::text {

namespace {

// Reads UTF-8 one code point at a time and builds validation, trimming, splitting, number parsing
// and message formatting on that step. ASCII bytes are handled inline by next_code_point and other
// lead bytes by decode_non_ascii, which takes at least one byte even from malformed input, so the
// scanning loops reach their end. The functions share no mutable state. Trimming and splitting
// return views into the caller's text, which must outlive them.
constexpr char32_t kReplacement = 0xFFFD;
// The top bit of each of eight bytes; a word that has none of them set is pure ASCII, whatever the
// byte order.
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// `valid` is separate from the code point because U+FFFD can also be properly encoded in the text,
// and that must not count as malformed.
struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken
  bool valid;
};

// Decodes the sequence that starts with the non-ASCII byte at `pos`. An ill-formed one takes its
// maximal subpart (the lead byte and the continuation bytes that could still have completed it),
// at least one byte, as the Unicode standard recommends for replacement.
Decoded decode_non_ascii(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned lead = byte(0);
  std::size_t trail_count = 0;
  char32_t c = 0;
  // The range of the first continuation byte; later ones are always 0x80-0xBF. The narrower
  // ranges after E0, ED, F0 and F4 keep out overlong forms, surrogates and values past U+10FFFF.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms. They, stray continuation
  // bytes and F5-FF end in the one-byte replacement below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i <= trail_count; ++i) {
    if (pos + i >= s.size()) return {kReplacement, i, false};
    const unsigned trail = byte(i);
    // The offending byte is not consumed, since it may start the next character: E2 82 41 takes
    // two bytes and leaves the "A".
    if (trail < low || trail > high) return {kReplacement, i, false};
    // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    c = (c << 6) | (trail & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {c, trail_count + 1, true};
}

}  // namespace

namespace detail {

bool is_white_space_non_ascii(char32_t c) { return QChar::isSpace(c); }

std::optional<int> digit_value_non_ascii(char32_t c) {
  // The category test keeps out characters such as superscript two, which are numeric but not
  // decimal digits.
  if (QChar::category(c) != QChar::Number_DecimalDigit) return std::nullopt;
  return QChar::digitValue(c);
}

char32_t next_code_point_non_ascii(std::string_view s, std::size_t& pos) {
  const Decoded decoded = decode_non_ascii(s, pos);
  pos += decoded.length;
  return decoded.code_point;
}

}  // namespace detail

std::optional<std::size_t> find_invalid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Text is mostly ASCII: eight bytes at a time while none has its high bit set.
    std::uint64_t word = 0;
    // memcpy allows a load from any alignment, and the size test keeps it inside the text. A word
    // holding a non-ASCII byte is left for the byte steps below.
    while (bytes.size() - pos >= sizeof word &&
           (std::memcpy(&word, bytes.data() + pos, sizeof word), (word & kHighBits) == 0)) {
      pos += sizeof word;
    }
    // The word loop may stop exactly at the end, where reading bytes[pos] would be out of range.
    if (pos == bytes.size()) break;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Decoded decoded = decode_non_ascii(bytes, pos);
    // This is where the bad sequence starts, not the byte that broke it: "ab" followed by a
    // cut-off E2 82 gives 2.
    if (!decoded.valid) return pos;
    pos += decoded.length;
  }
  return std::nullopt;
}

std::string sanitize_utf8(std::string_view bytes) {
  if (!find_invalid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // A replacement takes three bytes and may stand for a single bad one, so the output can outgrow
  // the input; the margin only saves reallocations.
  out.reserve(bytes.size() + 16);
  std::size_t pos = 0;
  while (pos < bytes.size()) append_utf8(out, next_code_point(bytes, pos));
  return out;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(next_code_point(utf8, pos));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
  // well-formed.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 splits into 3 and 0x29, giving C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::size_t code_point_count(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    next_code_point(utf8, pos);
    ++count;
  }
  return count;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    // A trial position: `begin` moves only once the code point proves to be white space.
    std::size_t next = begin;
    if (!is_white_space(next_code_point(s, next))) break;
    begin = next;
  }
  // Scan forward to find the end of the last non-space code point: UTF-8 cannot be
  // decoded backwards reliably when it is malformed.
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    const char32_t c = next_code_point(s, pos);
    // For " a b " `end` goes to 2, stays there over the inner blank and ends at 4, giving "a b".
    // All-blank text leaves it at `begin`, an empty view.
    if (!is_white_space(c)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  std::size_t field_start = std::string_view::npos;
  while (pos < s.size()) {
    // Remembered before decoding because a field ends where the white space starts, and that may
    // be several bytes long.
    const std::size_t here = pos;
    const char32_t c = next_code_point(s, pos);
    if (is_white_space(c)) {
      if (field_start != std::string_view::npos) {
        fields.push_back(s.substr(field_start, here - field_start));
        field_start = std::string_view::npos;
      }
    } else if (field_start == std::string_view::npos) {
      field_start = here;
    }
  }
  if (field_start != std::string_view::npos) fields.push_back(s.substr(field_start));
  return fields;
}

std::size_t split_white_space(std::string_view s, std::span<std::string_view> fields) {
  std::size_t count = 0;
  std::size_t pos = 0;
  std::size_t field_start = std::string_view::npos;
  const auto close_field = [&](std::size_t end) {
    // Fields past the span are counted but not stored: "a b c" with room for two returns 3. Slots
    // beyond the count keep their old contents.
    if (count < fields.size()) fields[count] = s.substr(field_start, end - field_start);
    ++count;
    field_start = std::string_view::npos;
  };
  while (pos < s.size()) {
    const std::size_t here = pos;
    if (is_white_space(next_code_point(s, pos))) {
      if (field_start != std::string_view::npos) close_field(here);
    } else if (field_start == std::string_view::npos) {
      field_start = here;
    }
  }
  if (field_start != std::string_view::npos) close_field(s.size());
  return count;
}

std::optional<std::int64_t> parse_whole_number(std::string_view s, Overflow overflow) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    // Blanks after the sign are not skipped, so "- 5" fails at the digit test.
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;

  // Accumulate the magnitude as unsigned so that INT64_MIN parses exactly.
  constexpr std::uint64_t kLimitPositive = std::numeric_limits<std::int64_t>::max();
  const std::uint64_t limit = negative ? kLimitPositive + 1 : kLimitPositive;
  std::uint64_t magnitude = 0;
  bool overflowed = false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto digit = digit_value(next_code_point(s, pos));
    if (!digit) return std::nullopt;
    // Scanning goes on after an overflow so that a later non-digit still rejects the text, even
    // when saturating.
    if (overflowed) continue;
    // Tests before multiplying, so nothing wraps. With the positive limit ending in 5807, a
    // magnitude of 922337203685477580 accepts a 7 next but not an 8.
    if (magnitude > (limit - static_cast<std::uint64_t>(*digit)) / 10) {
      overflowed = true;
      continue;
    }
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*digit);
  }
  if (overflowed) {
    if (overflow == Overflow::reject) return std::nullopt;
    magnitude = limit;
  }
  // Negating while unsigned also works for 2^63, which becomes INT64_MIN.
  if (negative) return static_cast<std::int64_t>(0 - magnitude);
  return static_cast<std::int64_t>(magnitude);
}

std::optional<int> parse_int(std::string_view s) {
  const auto value = parse_whole_number(s);
  if (!value || *value < std::numeric_limits<int>::min() ||
      *value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::string group_thousands(std::int64_t value) {
  const bool negative = value < 0;
  // Work on the unsigned magnitude so that INT64_MIN does not overflow.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out.push_back('-');
  // The first group has one to three digits, so no comma leads: 1234567 starts with "1", 123456
  // with "123".
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  return out;
}

std::string visible(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = next_code_point(s, pos);
    // Backslashes pass unchanged, so a typed "\n" looks the same as an escaped line feed.
    if (c >= 0x20 && (c < 0x7F || c > 0x9F)) {
      append_utf8(out, c);
      continue;
    }
    switch (c) {
      case 0:
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        constexpr char kHex[] = "0123456789ABCDEF";
        out += c < 0x80 ? "\\x" : "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
      }
    }
  }
  return out;
}

std::string excerpt(std::string_view s, std::size_t max_code_points) {
  std::size_t pos = 0;
  // Stepping by code points means the cut never splits a character. The limit counts input, so a
  // tab is one although it is written as two characters.
  for (std::size_t n = 0; n < max_code_points && pos < s.size(); ++n) next_code_point(s, pos);
  if (pos >= s.size()) return visible(s);
  return visible(s.substr(0, pos)) + "…";
}

std::string pad_right(std::string_view s, std::size_t width) {
  std::string out(s);
  const std::size_t length = code_point_count(s);
  // The comparison also keeps the unsigned subtraction from wrapping. Blanks are counted from code
  // points, so a two-byte "é" in width 3 gets two.
  if (length < width) out.append(width - length, ' ');
  return out;
}

}  // namespace tarvelio::text
