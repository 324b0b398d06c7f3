// SPDX-License-Identifier: GPL-3.0-or-later
// The download's body reading and ordering, and the lenient reading of a history file, on
// arbitrary bytes.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "history/draw_file_import.h"
#include "history/lenient_read.h"
#include "history/qxc_data_fetcher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// An issue's value written plainly: "-" for negatives, then the digits without leading zeros
// ("0" for zero). The straightforward reading, against which the ordering is checked.
std::string plain_value(std::string_view issue) {
  std::size_t pos = issue.starts_with('+') || issue.starts_with('-') ? 1 : 0;
  std::string digits;
  while (pos < issue.size()) {
    const auto digit = tarvelio::text::digit_value(tarvelio::text::next_code_point(issue, pos));
    FUZZ_CHECK(digit.has_value());
    if (!digits.empty() || *digit != 0) digits.push_back(static_cast<char>('0' + *digit));
  }
  if (digits.empty()) return "0";
  return issue.starts_with('-') ? "-" + digits : digits;
}

// Whether the value of `a` is at least that of `b`.
bool not_smaller(const std::string& a, const std::string& b) {
  const bool a_negative = a.starts_with('-'), b_negative = b.starts_with('-');
  if (a_negative != b_negative) return b_negative;
  const std::string_view x = a_negative ? std::string_view(b).substr(1) : std::string_view(a);
  const std::string_view y = a_negative ? std::string_view(a).substr(1) : std::string_view(b);
  return x.size() != y.size() ? x.size() > y.size() : x >= y;
}

// The reference reading of a body: lines end at LF only, malformed bytes become U+FFFD, every
// line goes through the Unicode reader and only draw lines count; the others that are neither
// blank nor a comment are the skipped lines, numbered from 1.
std::vector<tarvelio::DrawRecord> reference_draws(std::string_view body,
                                                  tarvelio::SkippedLines& skipped) {
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  std::vector<tarvelio::DrawRecord> records;
  for (std::size_t number = 1; !body.empty(); ++number) {
    const std::size_t end = std::min(body.find('\n'), body.size());
    const std::string line = tarvelio::text::sanitize_utf8(body.substr(0, end));
    body.remove_prefix(std::min(body.size(), end + 1));
    auto read = tarvelio::read_history_line_unicode(line);
    if (read.kind == tarvelio::HistoryLineKind::draw) {
      records.push_back(std::move(read.record));
      continue;
    }
    const std::string_view trimmed = tarvelio::text::trim(line);
    if (!trimmed.empty() && !trimmed.starts_with('#')) skipped.add(number);
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  tarvelio::SkippedLines expected_skips;
  const auto expected = reference_draws(body, expected_skips);
  FUZZ_CHECK(tarvelio::read_download_draws(body) == expected);
  // The same reading of a history file that does not read as written, which counts what it skips.
  tarvelio::SkippedLines skipped;
  FUZZ_CHECK(tarvelio::read_draws_leniently(body, &skipped) == expected);
  FUZZ_CHECK(skipped.count == expected_skips.count && skipped.first == expected_skips.first);
  const auto records = tarvelio::parse_download_body(body);
  if (!records) {
    FUZZ_CHECK(!records.error().empty());
    return 0;
  }
  std::string previous;
  for (const auto& record : *records) {
    // Every record came from a draw line of valid UTF-8 text.
    FUZZ_CHECK(!tarvelio::text::find_invalid_utf8(record.issue));
    FUZZ_CHECK(tarvelio::read_history_line(tarvelio::format_history_line(record)).kind ==
               tarvelio::HistoryLineKind::draw);
    // Newest first: no issue is larger than the one before it.
    std::string value = plain_value(record.issue);
    FUZZ_CHECK(previous.empty() || not_smaller(previous, value));
    previous = std::move(value);
  }
  return 0;
}
