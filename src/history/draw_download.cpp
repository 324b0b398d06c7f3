// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_download.h"

#include "core/text_utils.h"
#include "history/cycle_order.h"
#include "history/issue_number.h"
#include "history/lenient_read.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvelio {

// Turns the text of a downloaded history into draws, newest first, and supplies the headers for
// requesting it. parse_download_body() is the whole path: read_download_draws() collects the
// draws, then order_newest_first() sorts them or fails the body. The sort works on one key per
// record, which carries that record's index.
std::vector<HttpHeader> download_headers() {
  return {
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36"},
      {"Accept", "text/plain, */*; q=0.1"},
  };
}

std::vector<DrawRecord> read_download_draws(std::string_view body, const Game& game) {
  // A malformed line of a download is skipped, not reported.
  return read_draws_leniently(body, nullptr, game);
}

Result<void> order_newest_first(std::vector<DrawRecord>& records) {
  // A key holds its record's index in 32 bits.
  if (records.size() > std::numeric_limits<std::uint32_t>::max()) return Failure{"数据条数过多"};
  std::vector<IssueKey> keys;
  keys.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto key = read_issue_key(records[i].issue);
    if (!key) return Failure{"期号“" + text::excerpt(records[i].issue) + "”不是整数"};
    key->record = static_cast<std::uint32_t>(i);
    keys.push_back(*key);
  }
  // The text order breaks ties, so an unstable sort (which needs no buffer) orders stably.
  std::sort(keys.begin(), keys.end(), [&](const IssueKey& a, const IssueKey& b) {
    // Comparing reads the issues through the indexes, so no record may move until the sort is
    // over.
    const int order = compare_issue_keys(a, records[a.record].issue, b, records[b.record].issue);
    return order != 0 ? order > 0 : a.record < b.record;
  });
  DrawRecord held;
  // keys[k].record now names the record that belongs at k. Issues 3, 5, 4 give 1, 2, 0: record 0
  // is held, 1 moves to 0, 2 to 1, and the held one goes to 2.
  move_along_cycles(
      keys, [](IssueKey& key) -> std::uint32_t& { return key.record; },
      [&](std::size_t i) { held = std::move(records[i]); },
      [&](std::size_t to, std::size_t from) { records[to] = std::move(records[from]); },
      [&](std::size_t to) { records[to] = std::move(held); });
  return {};
}

Result<std::vector<DrawRecord>> parse_download_body(std::string_view body, const Game& game) {
  std::vector<DrawRecord> records = read_download_draws(body, game);
  if (auto ordered = order_newest_first(records); !ordered) return Failure{ordered.error()};
  return records;
}

}  // namespace tarvelio
