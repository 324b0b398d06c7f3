// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/lenient_read.h"

#include "core/text_utils.h"
#include "history/draw_file_import.h"

#include <algorithm>
#include <string>

namespace tarvelio {

namespace {

constexpr std::string_view kByteOrderMark = "\uFEFF";

}  // namespace

bool worth_a_word(std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  return !trimmed.empty() && !trimmed.starts_with('#');
}

std::vector<DrawRecord> read_draws_leniently(std::string_view text, SkippedLines* skipped,
                                             const Game& game) {
  // A byte-order mark is no part of the text and would otherwise glue itself to the first issue.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<DrawRecord> records;
  // One line, at most one record: growing the list step by step would copy it again and again.
  records.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  DrawRecord record;
  std::string cleaned;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const PlainHistoryLine plain = read_plain_history_line(text, record, game);
    std::string_view line = text.substr(0, plain.length);
    text.remove_prefix(std::min(text.size(), plain.length + 1));
    if (plain.kind == PlainRead::draw) {
      records.push_back(std::move(record));
    } else if (plain.kind == PlainRead::ignored) {
      // The fast reader ignores blank lines, comments and lines too short for a draw.
      if (skipped != nullptr && worth_a_word(line)) skipped->add(number);
    } else {
      // The Unicode reader gets the line with its bad bytes replaced.
      if (text::find_invalid_utf8(line)) {
        cleaned = text::sanitize_utf8(line);
        line = cleaned;
      }
      HistoryLine read = read_history_line_unicode(line, game);
      if (read.kind == HistoryLineKind::draw) {
        records.push_back(std::move(read.record));
      } else if (skipped != nullptr && worth_a_word(line)) {
        skipped->add(number);
      }
    }
  }
  return records;
}

}  // namespace tarvelio
