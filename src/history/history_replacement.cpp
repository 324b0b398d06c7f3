// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_replacement.h"

#include "core/text_utils.h"
#include "history/issue_number.h"
#include "history/qxc_data_fetcher.h"

#include <ostream>

namespace tarvelio {

namespace {

// The record with the largest issue number, ignoring issues that are not whole numbers.
const DrawRecord* newest(const std::vector<DrawRecord>& draws) {
  const DrawRecord* best = nullptr;
  IssueKey best_key;
  for (const DrawRecord& draw : draws) {
    const auto key = read_issue_key(draw.issue);
    if (!key) continue;
    // On equal numbers the earlier record stays. best_key is read only once best is set, so its
    // initial value never counts.
    if (!best || compare_issue_keys(*key, draw.issue, best_key, best->issue) > 0) {
      best = &draw;
      best_key = *key;
    }
  }
  return best;
}

}  // namespace

std::optional<std::string> refuse_replacement(const std::vector<DrawRecord>& incoming,
                                              const std::vector<DrawRecord>& local,
                                              std::string_view incoming_name) {
  constexpr std::string_view kKept = "，可能不完整，未覆盖本地数据";
  const DrawRecord* local_newest = newest(local);
  const DrawRecord* incoming_newest = newest(incoming);
  // Without a numbered issue on both sides there is no order, and the size check below decides
  // alone; an empty local list passes that too.
  const auto order = local_newest && incoming_newest
                         ? compare_issues(incoming_newest->issue, local_newest->issue)
                         : std::nullopt;
  if (order && *order < 0) {
    return std::string(incoming_name) + "最新一期为" + text::excerpt(incoming_newest->issue) +
           "期，早于本地历史的最新一期" + text::excerpt(local_newest->issue) + "期" +
           std::string(kKept);
  }
  // Doubling avoids the rounding of a halved odd count: against 5 local draws, 2 are refused (4 <
  // 5) and 3 pass.
  if (incoming.size() * 2 < local.size()) {
    return std::string(incoming_name) + "只有" + std::to_string(incoming.size()) +
           "期，不到本地历史" + std::to_string(local.size()) + "期的一半" + std::string(kKept);
  }
  return std::nullopt;
}

std::vector<DrawRecord> read_history_quietly(const std::string& path) {
  // A stream without a buffer is in a failed state from the start, so whatever is written to it is
  // dropped.
  std::ostream silent(nullptr);
  return QXCDataFetcher(std::string(), silent).load_from_file(path);
}

}  // namespace tarvelio
