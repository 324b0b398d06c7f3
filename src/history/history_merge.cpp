// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_merge.h"

#include "core/text_utils.h"
#include "history/issue_number.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tarvelio {

namespace {

constexpr std::size_t kListedIssues = 5;

struct OrderKey {
  Date date;
  std::optional<IssueKey> number;
  std::size_t place = 0;
};

// Whether `a` comes before `b` in a newest-first list.
bool newer(const OrderKey& a, const DrawRecord& a_draw, const OrderKey& b,
           const DrawRecord& b_draw) {
  if (a.date != b.date) return a.date > b.date;
  if (a.number && b.number) {
    const int order = compare_issue_keys(*a.number, a_draw.issue, *b.number, b_draw.issue);
    if (order != 0) return order > 0;
  } else if (a.number || b.number) {
    return a.number.has_value();
  } else if (a_draw.issue != b_draw.issue) {
    return a_draw.issue > b_draw.issue;
  }
  return a.place < b.place;
}

// The places of `draws` in the order of order_by_date_then_issue.
std::vector<OrderKey> newest_first(const std::vector<DrawRecord>& draws) {
  std::vector<OrderKey> keys;
  keys.reserve(draws.size());
  for (std::size_t i = 0; i < draws.size(); ++i) {
    keys.push_back(OrderKey{draws[i].date, read_issue_key(draws[i].issue), i});
  }
  std::sort(keys.begin(), keys.end(), [&](const OrderKey& a, const OrderKey& b) {
    return newer(a, draws[a.place], b, draws[b.place]);
  });
  return keys;
}

void reorder(std::vector<DrawRecord>& draws, const std::vector<OrderKey>& order) {
  std::vector<DrawRecord> ordered;
  ordered.reserve(draws.size());
  for (const OrderKey& key : order) ordered.push_back(std::move(draws[key.place]));
  draws = std::move(ordered);
}

}  // namespace

bool same_draw(const DrawRecord& a, const DrawRecord& b) {
  return a.date == b.date && a.front_numbers == b.front_numbers && a.back_number == b.back_number;
}

void order_by_date_then_issue(std::vector<DrawRecord>& draws) {
  reorder(draws, newest_first(draws));
}

MergedDraws merge_draws(std::vector<DrawRecord> incoming, std::vector<DrawRecord> local) {
  MergedDraws merged;
  merged.draws.reserve(incoming.size() + local.size());
  // The source's draws by issue, to find each local draw's counterpart.
  std::unordered_map<std::string, std::size_t> from_source;
  from_source.reserve(incoming.size());
  for (DrawRecord& draw : incoming) {
    if (from_source.emplace(issue_identity(draw.issue), merged.draws.size()).second) {
      merged.draws.push_back(std::move(draw));
    }
  }
  merged.incoming = merged.draws.size();
  merged.added = merged.incoming;
  merged.local = local.size();
  std::unordered_set<std::string> seen_locally;
  // By the source draw's place: whether the local draws hold its issue, and with another draw.
  std::vector<bool> held(merged.incoming, false);
  std::vector<bool> changed(merged.incoming, false);
  for (DrawRecord& draw : local) {
    std::string identity = issue_identity(draw.issue);
    if (const auto found = from_source.find(identity); found != from_source.end()) {
      if (!held[found->second]) {
        held[found->second] = true;
        --merged.added;
      }
      if (!same_draw(merged.draws[found->second], draw)) changed[found->second] = true;
      continue;
    }
    if (!seen_locally.insert(std::move(identity)).second) continue;
    merged.draws.push_back(std::move(draw));
    ++merged.kept;
  }
  const std::vector<OrderKey> order = newest_first(merged.draws);
  // Named newest first, as the list shows them.
  for (const OrderKey& key : order) {
    if (key.place < merged.incoming && changed[key.place]) {
      merged.changed.push_back(merged.draws[key.place].issue);
    }
  }
  reorder(merged.draws, order);
  return merged;
}

std::string merge_summary(const MergedDraws& merged) {
  std::string line = "已与本地历史合并：新增" + std::to_string(merged.added) +
                     "期，保留本地独有的" + std::to_string(merged.kept) + "期，更正" +
                     std::to_string(merged.changed.size()) + "期";
  if (!merged.changed.empty()) {
    line += "（";
    for (std::size_t i = 0; i < merged.changed.size() && i < kListedIssues; ++i) {
      if (i > 0) line += "、";
      line += "第" + text::excerpt(merged.changed[i]) + "期";
    }
    if (merged.changed.size() > kListedIssues) line += "等";
    line += "）";
  }
  return line;
}

}  // namespace tarvelio
