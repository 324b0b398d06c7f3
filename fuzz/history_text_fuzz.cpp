// SPDX-License-Identifier: GPL-3.0-or-later
// The history file reader on arbitrary bytes: it must read exactly as the plain line-by-line
// reading through the Unicode tables does, and whatever reads must write back and read the same.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "history/qxc_data_fetcher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tarvelio::DrawRecord;
using tarvelio::HistoryLineKind;

// The reference reading: LF, CR LF and a lone CR end lines, every line goes through the Unicode
// reader, the first malformed line is the error.
tarvelio::Result<std::vector<DrawRecord>> reference_parse(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (tarvelio::text::find_invalid_utf8(bytes)) return tarvelio::Failure{"UTF-8"};
  std::vector<DrawRecord> records;
  std::size_t line_number = 0;
  while (!bytes.empty()) {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const std::string_view line = bytes.substr(0, end);
    const bool crlf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
    bytes.remove_prefix(std::min(bytes.size(), end + (crlf ? 2 : 1)));
    ++line_number;
    auto read = tarvelio::read_history_line_unicode(line);
    if (read.kind == HistoryLineKind::malformed)
      return tarvelio::Failure{"第" + std::to_string(line_number) + "行" + read.error};
    if (read.kind == HistoryLineKind::draw) records.push_back(std::move(read.record));
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The input as one line: the fast reader and the Unicode reader agree on everything.
  const auto fast = tarvelio::read_history_line(bytes);
  const auto unicode = tarvelio::read_history_line_unicode(bytes);
  FUZZ_CHECK(fast.kind == unicode.kind);
  if (fast.kind == HistoryLineKind::draw) FUZZ_CHECK(fast.record == unicode.record);
  if (fast.kind == HistoryLineKind::malformed) FUZZ_CHECK(fast.error == unicode.error);

  const auto records = tarvelio::parse_history_text(bytes);
  const auto expected = reference_parse(bytes);
  FUZZ_CHECK(records.ok() == expected.ok());
  if (!records) {
    FUZZ_CHECK(!records.error().empty());
    if (expected.error() != "UTF-8") FUZZ_CHECK(records.error() == expected.error());
    return 0;
  }
  FUZZ_CHECK(*records == *expected);
  const auto saved = tarvelio::format_history_text(*records);
  FUZZ_CHECK(saved.ok());  // whatever was read can be written
  const auto again = tarvelio::parse_history_text(*saved);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *records);
  return 0;
}
