// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_record.h"

#include "core/text_utils.h"

namespace tarvelio {

namespace {

constexpr std::size_t kDrawFields = 9;

// A field in a message: a huge field is quoted only by its beginning.
std::string quoted(std::string_view field) { return "“" + text::excerpt(field) + "”"; }

std::optional<std::int64_t> read_value(std::string_view field) {
  return text::parse_whole_number(field, text::Overflow::saturate);
}

}  // namespace

HistoryLine read_history_line(std::string_view line) {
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
