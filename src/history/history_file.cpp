// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_file.h"

#include "core/large_pages.h"
#include "core/text_utils.h"
#include "history/draw_file_import.h"
#include "history/lenient_read.h"

#include <algorithm>

namespace tarvelio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes of the shortest text that reads as a draw of the game with its line end: one-byte fields
// with one-byte gaps (七星彩: nine fields, eight gaps).
constexpr std::size_t shortest_draw_line(const Game& game) {
  return 2 * (2 + static_cast<std::size_t>(game.numbers));
}

// A record whose issue is empty, holds white space or starts a comment would not read back
// as the same record, so it is refused rather than written.
std::optional<std::string> unwritable(const DrawRecord& record) {
  if (record.issue.empty()) return "期号为空，无法写入";
  if (record.issue.front() == '#')
    return "期号“" + text::excerpt(record.issue) + "”以#开头，无法写入";
  if (text::find_invalid_utf8(record.issue)) return "期号含有无效的UTF-8字节，无法写入";
  std::size_t pos = 0;
  while (pos < record.issue.size()) {
    if (text::is_white_space(text::next_code_point(record.issue, pos)))
      return "期号“" + text::excerpt(record.issue) + "”含有空白字符，无法写入";
  }
  return std::nullopt;
}

// 1-based number of the line that holds byte `offset`, counting LF, CR LF and CR as line ends.
std::size_t line_of(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

// A CR that is not followed by LF, which ends a line of its own.
bool has_lone_carriage_return(std::string_view text) {
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != '\n') return true;
  }
  return false;
}

}  // namespace

Result<std::string> read_history_file(const std::string& filename, const ReadBounds& bounds) {
  return read_bounded_file(filename, bounds);
}

Result<std::string> format_history_text(const std::vector<DrawRecord>& data, const Game& game) {
  std::string contents(game.history_header);
  contents.reserve(game.history_header.size() + data.size() * 40);
  for (const DrawRecord& record : data) {
    if (auto problem = unwritable(record)) return Failure{std::move(*problem)};
    append_history_line(contents, record, game);
    contents += '\n';
  }
  return contents;
}

namespace {

// The reading of parse_history_text, each record handed to `take` as it is read: how many.
template <typename Take>
Result<std::size_t> read_history_lines(std::string_view bytes, SkippedLines* short_lines,
                                       const Game& game, Take take) {
  std::string_view rest(bytes);
  // Editors on some systems put a byte-order mark in front of UTF-8; it is not part of the text.
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  if (const auto bad = text::find_invalid_utf8(rest)) {
    return Failure{"第" + std::to_string(line_of(rest, *bad)) + "行含有无效的UTF-8字节"};
  }
  std::size_t records = 0;
  const bool cut_first = has_lone_carriage_return(rest);
  DrawRecord record;
  std::size_t line_number = 0;
  while (!rest.empty()) {
    ++line_number;
    HistoryLine read;
    std::string_view line;
    if (cut_first) {
      const std::size_t stop = std::min(rest.find_first_of("\r\n"), rest.size());
      line = rest.substr(0, stop);
      const std::size_t next = stop + (rest.substr(stop).starts_with("\r\n") ? 2 : 1);
      rest.remove_prefix(std::min(next, rest.size()));
      read = read_history_line(line, game);
    } else {
      const PlainHistoryLine plain = read_plain_history_line(rest, record, game);
      line = rest.substr(0, plain.length);
      rest.remove_prefix(std::min(rest.size(), plain.length + 1));
      if (plain.kind == PlainRead::draw) {
        take(record);
        ++records;
        continue;
      }
      read =
          plain.kind == PlainRead::ignored ? HistoryLine{} : read_history_line_unicode(line, game);
    }
    if (read.kind == HistoryLineKind::malformed) {
      return Failure{"第" + std::to_string(line_number) + "行" + read.error};
    }
    if (read.kind == HistoryLineKind::draw) {
      take(read.record);
      ++records;
    } else if (short_lines != nullptr && worth_a_word(line)) {
      short_lines->add(line_number);
    }
  }
  return records;
}

}  // namespace

Result<std::vector<DrawRecord>> parse_history_text(std::string_view bytes,
                                                   SkippedLines* short_lines, const Game& game) {
  std::vector<DrawRecord> records;
  // Room for as many draws as the text could hold, so that the list is never copied to grow: room
  // that no draw takes is never touched, so it costs nothing. Counting the lines instead would
  // cost another pass over the text.
  reserve_mapped(records, bytes.size() / shortest_draw_line(game) + 1);
  const Result<std::size_t> read = read_history_lines(
      bytes, short_lines, game, [&](DrawRecord& record) { records.push_back(std::move(record)); });
  if (!read) return Failure{read.error()};
  return records;
}

Result<std::size_t> read_history_text(std::string_view bytes,
                                      const std::function<void(DrawRecord&&)>& take,
                                      SkippedLines* short_lines, const Game& game) {
  return read_history_lines(bytes, short_lines, game,
                            [&](DrawRecord& record) { take(std::move(record)); });
}

}  // namespace tarvelio
