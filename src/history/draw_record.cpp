// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_record.h"

#include "core/text_utils.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tarvelio {

namespace {

constexpr std::size_t kDrawFields = 9;

// A field in a message: a huge field is quoted only by its beginning.
std::string quoted(std::string_view field) { return "“" + text::excerpt(field) + "”"; }

std::optional<std::int64_t> read_value(std::string_view field) {
  return text::parse_whole_number(field, text::Overflow::saturate);
}

// What the ASCII path makes of a line: a result, or a line it leaves to the Unicode path.
enum class PlainRead { ignored, draw, unsure };

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `min`..`max` ASCII digits.
bool read_plain_digits(std::string_view part, std::size_t min, std::size_t max, int& value) {
  if (part.size() < min || part.size() > max) return false;
  value = 0;
  for (const char c : part) {
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool read_plain_date(std::string_view field, Date& date) {
  const std::size_t first = field.find('-');
  if (first == std::string_view::npos) return false;
  const std::size_t second = field.find('-', first + 1);
  if (second == std::string_view::npos) return false;
  Date d;
  if (!read_plain_digits(field.substr(0, first), 4, 4, d.year) ||
      !read_plain_digits(field.substr(first + 1, second - first - 1), 1, 2, d.month) ||
      !read_plain_digits(field.substr(second + 1), 1, 2, d.day) ||
      !Date::is_valid(d.year, d.month, d.day)) {
    return false;
  }
  date = d;
  return true;
}

// An optional sign and ASCII digits, saturated beyond 64 bits, for a number too long for the
// running sum of read_plain_line.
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

// Nearly every line of a history is ASCII: this reads such a line in one pass, splitting and
// reading each field as it goes, without a code-point decoder or an allocation beyond the
// issue. It answers only when the Unicode path would answer the same; a byte of 0x80 or above,
// or a field that does not read, goes to the Unicode path, which also words the error.
PlainRead read_plain_line(std::string_view line, DrawRecord& record) {
  const char* p = line.data();
  const char* const end = p + line.size();
  const auto skip_space = [&] {
    while (p != end && is_ascii_space(*p)) ++p;
    return p != end;  // another field follows
  };
  // Scans a field whose bytes are read later; false at a byte that is not ASCII.
  const auto scan_field = [&](std::string_view& field) {
    const char* start = p;
    for (; p != end && !is_ascii_space(*p); ++p) {
      if (static_cast<unsigned char>(*p) >= 0x80) return false;
    }
    field = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  };

  if (!skip_space() || *p == '#') return PlainRead::ignored;
  std::string_view issue, date;
  if (!scan_field(issue)) return PlainRead::unsure;
  // Fewer than nine fields is a line that reads as nothing: every byte up to the line's end has
  // been seen to be ASCII by then.
  if (!skip_space()) return PlainRead::ignored;
  if (!scan_field(date)) return PlainRead::unsure;
  std::array<std::int64_t, 7> values;
  for (std::int64_t& value : values) {
    if (!skip_space()) return PlainRead::ignored;
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    std::uint64_t sum = 0;
    for (; p != end && is_ascii_digit(*p); ++p) sum = sum * 10 + static_cast<unsigned>(*p - '0');
    // Anything but white space after the digits (a letter, a second sign, a byte of UTF-8) is
    // not a plain number.
    if (p == digits || (p != end && !is_ascii_space(*p))) return PlainRead::unsure;
    if (static_cast<std::size_t>(p - digits) > kShortNumberDigits) {
      if (!read_long_value(std::string_view(start, static_cast<std::size_t>(p - start)), value))
        return PlainRead::unsure;
    } else {
      value = negative ? -static_cast<std::int64_t>(sum) : static_cast<std::int64_t>(sum);
    }
  }
  // Past the ninth field nothing can change the first nine: what follows is ignored.
  if (!read_plain_date(date, record.date)) return PlainRead::unsure;
  std::copy(values.begin(), values.begin() + 6, record.front_numbers.begin());
  record.back_number = values[6];
  record.issue.assign(issue);
  return PlainRead::draw;
}

}  // namespace

HistoryLine read_history_line_unicode(std::string_view line) {
  HistoryLine result;
  const std::string_view trimmed = text::trim(line);
  if (trimmed.empty() || trimmed.front() == '#') return result;
  std::array<std::string_view, kDrawFields> fields;
  if (text::split_white_space(trimmed, fields) < kDrawFields) return result;

  result.kind = HistoryLineKind::malformed;
  DrawRecord& record = result.record;
  record.issue = std::string(fields[0]);
  const auto date = Date::parse(fields[1]);
  if (!date) {
    result.error = "日期" + quoted(fields[1]) + "无效";
    return result;
  }
  record.date = *date;
  for (std::size_t i = 0; i < record.front_numbers.size(); ++i) {
    const auto value = read_value(fields[2 + i]);
    if (!value) {
      result.error = "前区第" + std::to_string(i + 1) + "位" + quoted(fields[2 + i]) + "不是整数";
      return result;
    }
    record.front_numbers[i] = *value;
  }
  const auto back = read_value(fields[8]);
  if (!back) {
    result.error = "后区" + quoted(fields[8]) + "不是整数";
    return result;
  }
  record.back_number = *back;
  result.kind = HistoryLineKind::draw;
  return result;
}

HistoryLineKind read_history_line(std::string_view line, DrawRecord& record, std::string& error) {
  switch (read_plain_line(line, record)) {
    case PlainRead::ignored:
      return HistoryLineKind::ignored;
    case PlainRead::draw:
      return HistoryLineKind::draw;
    case PlainRead::unsure:
      break;
  }
  HistoryLine read = read_history_line_unicode(line);
  if (read.kind == HistoryLineKind::draw) record = std::move(read.record);
  if (read.kind == HistoryLineKind::malformed) error = std::move(read.error);
  return read.kind;
}

HistoryLine read_history_line(std::string_view line) {
  HistoryLine result;
  switch (read_plain_line(line, result.record)) {
    case PlainRead::ignored:
      return result;
    case PlainRead::draw:
      result.kind = HistoryLineKind::draw;
      return result;
    case PlainRead::unsure:
      break;
  }
  return read_history_line_unicode(line);
}

std::string format_history_line(const DrawRecord& record) {
  std::string line = record.issue;
  line += ' ';
  line += record.date.to_string();
  for (const std::int64_t value : record.front_numbers) {
    line += ' ';
    line += std::to_string(value);
  }
  line += ' ';
  line += std::to_string(record.back_number);
  return line;
}

}  // namespace tarvelio
