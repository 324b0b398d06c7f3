// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_record.h"

#include "core/text_utils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>

namespace tarvelio {

namespace {

// Every game's draw fits: the issue, the date and at most seven numbers.
constexpr std::size_t kMostDrawFields = 9;

// The game's numbers into the record: a back number only where the game has one.
template <typename Values>
void set_numbers(DrawRecord& record, const Values& values, const Game& game) {
  const std::size_t digits = static_cast<std::size_t>(game.digits);
  record.front_numbers.fill(0);
  std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(digits),
            record.front_numbers.begin());
  record.back_number = game.back_number ? values[digits] : 0;
}

// A field in a message: a huge field is quoted only by its beginning.
std::string quoted(std::string_view field) { return "“" + text::excerpt(field) + "”"; }

std::optional<std::int64_t> read_value(std::string_view field) {
  return text::parse_whole_number(field, text::Overflow::saturate);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Four ASCII digits, "-", one or two, "-", one or two, and nothing else, naming a real day.
bool read_plain_date(std::string_view field, Date& date) {
  const char* p = field.data();
  const char* const end = p + field.size();
  const auto digits = [&](int most, int& value) {
    value = 0;
    int count = 0;
    for (; p != end && is_ascii_digit(*p) && count < most; ++p, ++count)
      value = value * 10 + (*p - '0');
    return count;
  };
  const auto dash = [&] { return p != end && *p++ == '-'; };
  Date d;
  if (digits(4, d.year) != 4 || !dash() || digits(2, d.month) == 0 || !dash() ||
      digits(2, d.day) == 0 || p != end || !Date::is_valid(d.year, d.month, d.day)) {
    return false;
  }
  date = d;
  return true;
}

// An optional sign and ASCII digits, saturated beyond 64 bits, for a number too long for the
// running sum of read_plain_history_line.
bool read_long_value(std::string_view field, std::int64_t& value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // from_chars would take a second sign; the digits must start right here.
  if (p == end || !is_ascii_digit(*p)) return false;
  std::uint64_t magnitude = 0;
  const auto [stop, error] = std::from_chars(p, end, magnitude);
  if (stop != end) return false;
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
  const std::uint64_t limit = negative ? kLimit + 1 : kLimit;
  if (error == std::errc::result_out_of_range || magnitude > limit) magnitude = limit;
  value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// Digits that always fit into the running sum of an int64_t.
constexpr std::size_t kShortNumberDigits = 18;

// What a byte is to the fast reader, looked up once per byte.
enum ByteClass : unsigned char {
  kOther,  // any other ASCII byte
  kSpace,  // white space within a line (a line feed ends it)
  kLineFeed,
  kHigh  // part of a multi-byte character: for the Unicode reader
};

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> classes{};
  for (int byte = 0; byte < 256; ++byte) {
    classes[static_cast<std::size_t>(byte)] = byte >= 0x80   ? kHigh
                                              : byte == '\n' ? kLineFeed
                                              : byte == ' ' || (byte >= '\t' && byte <= '\r')
                                                  ? kSpace
                                                  : kOther;
  }
  return classes;
}();

ByteClass class_of(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

}  // namespace

PlainHistoryLine read_plain_history_line(std::string_view text, DrawRecord& record,
                                         const Game& game) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // The line's end from here on: nothing passed so far was a line feed.
  const auto line = [&](PlainRead kind) {
    const auto* feed =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    return PlainHistoryLine{kind, static_cast<std::size_t>((feed ? feed : end) - text.data())};
  };
  const auto skip_space = [&] {
    while (p != end && class_of(*p) == kSpace) ++p;
    return p != end && *p != '\n';  // another field follows on this line
  };
  // Scans a field whose bytes are read later; false at a byte that is not ASCII.
  const auto scan_field = [&](std::string_view& field) {
    const char* start = p;
    for (; p != end; ++p) {
      const ByteClass c = class_of(*p);
      if (c == kOther) continue;
      if (c == kHigh) return false;
      break;
    }
    field = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  };
  const auto ended = [&] {  // a line too short for a draw, every byte of it ASCII
    return PlainHistoryLine{PlainRead::ignored, static_cast<std::size_t>(p - text.data())};
  };

  if (!skip_space()) return ended();
  if (*p == '#') return line(PlainRead::ignored);
  std::string_view issue, date;
  if (!scan_field(issue)) return line(PlainRead::unsure);
  if (!skip_space()) return ended();
  if (!scan_field(date)) return line(PlainRead::unsure);
  std::array<std::int64_t, 7> values{};
  for (std::int64_t& value : std::span(values).first(static_cast<std::size_t>(game.numbers))) {
    if (!skip_space()) return ended();
    // Most numbers of a draw are one digit followed by a blank or the line's end.
    if (const unsigned digit = static_cast<unsigned char>(*p - '0');
        digit <= 9 && end - p > 1 && (class_of(p[1]) == kSpace || p[1] == '\n')) {
      value = digit;
      ++p;
      continue;
    }
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    std::uint64_t sum = 0;
    for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p - '0')) <= 9; ++p) {
      sum = sum * 10 + digit;
    }
    // Anything but white space after the digits (a letter, a second sign, a byte of UTF-8) is
    // not a plain number.
    if (p == digits || (p != end && class_of(*p) != kSpace && *p != '\n'))
      return line(PlainRead::unsure);
    if (static_cast<std::size_t>(p - digits) > kShortNumberDigits) {
      if (!read_long_value(std::string_view(start, static_cast<std::size_t>(p - start)), value))
        return line(PlainRead::unsure);
    } else {
      value = negative ? -static_cast<std::int64_t>(sum) : static_cast<std::int64_t>(sum);
    }
  }
  // Past the draw's fields nothing can change them: what follows is ignored.
  if (!read_plain_date(date, record.date)) return line(PlainRead::unsure);
  set_numbers(record, values, game);
  record.issue.assign(issue);
  // Almost always the line ends right here.
  if (p != end && *p == '\n')
    return PlainHistoryLine{PlainRead::draw, static_cast<std::size_t>(p - text.data())};
  return line(PlainRead::draw);
}

HistoryLine read_history_line_unicode(std::string_view line, const Game& game) {
  HistoryLine result;
  const std::string_view trimmed = text::trim(line);
  if (trimmed.empty() || trimmed.front() == '#') return result;
  const std::size_t draw_fields = 2 + static_cast<std::size_t>(game.numbers);
  std::array<std::string_view, kMostDrawFields> all_fields;
  const std::span fields = std::span(all_fields).first(draw_fields);
  if (text::split_white_space(trimmed, fields) < draw_fields) return result;

  result.kind = HistoryLineKind::malformed;
  DrawRecord& record = result.record;
  record.issue = std::string(fields[0]);
  const auto date = Date::parse(fields[1]);
  if (!date) {
    result.error = "日期" + quoted(fields[1]) + "无效";
    return result;
  }
  record.date = *date;
  const std::size_t digits = static_cast<std::size_t>(game.digits);
  // 七星彩 names its positions by area; a digit game's are just positions.
  const std::string_view position = game.back_number ? "前区第" : "第";
  for (std::size_t i = 0; i < digits; ++i) {
    const auto value = read_value(fields[2 + i]);
    if (!value) {
      result.error =
          std::string(position) + std::to_string(i + 1) + "位" + quoted(fields[2 + i]) + "不是整数";
      return result;
    }
    record.front_numbers[i] = *value;
  }
  if (game.back_number) {
    const auto back = read_value(fields[2 + digits]);
    if (!back) {
      result.error = "后区" + quoted(fields[2 + digits]) + "不是整数";
      return result;
    }
    record.back_number = *back;
  }
  result.kind = HistoryLineKind::draw;
  return result;
}

HistoryLine read_history_line(std::string_view line, const Game& game) {
  HistoryLine result;
  if (line.find('\n') == std::string_view::npos) {
    switch (read_plain_history_line(line, result.record, game).kind) {
      case PlainRead::ignored:
        return result;
      case PlainRead::draw:
        result.kind = HistoryLineKind::draw;
        return result;
      case PlainRead::unsure:
        break;
    }
  }
  return read_history_line_unicode(line, game);
}

void append_history_line(std::string& out, const DrawRecord& record, const Game& game) {
  out += record.issue;
  out += ' ';
  record.date.append_to(out);
  char number[24];
  const auto append_number = [&](std::int64_t value) {
    out += ' ';
    const char* end = std::to_chars(number, number + sizeof number, value).ptr;
    out.append(number, static_cast<std::size_t>(end - number));
  };
  for (int i = 0; i < game.digits; ++i)
    append_number(record.front_numbers[static_cast<std::size_t>(i)]);
  if (game.back_number) append_number(record.back_number);
}

std::string format_history_line(const DrawRecord& record, const Game& game) {
  std::string line;
  append_history_line(line, record, game);
  return line;
}

}  // namespace tarvelio
