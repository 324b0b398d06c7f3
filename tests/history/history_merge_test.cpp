// SPDX-License-Identifier: GPL-3.0-or-later
// The merge and the newest-first order against plain implementations of what they promise,
// on random lists of every kind of issue and date the history may hold.
#include "history/history_merge.h"

#include "history/issue_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace tarvelio {
namespace {

// Later dates first, on one date the larger issue number first, issues that are not whole
// numbers after those, in reverse text order.
bool plainly_newer(const DrawRecord& a, const DrawRecord& b) {
  if (a.date != b.date) return a.date > b.date;
  if (const auto order = compare_issues(a.issue, b.issue)) return *order > 0;
  const bool a_number = read_issue_key(a.issue).has_value();
  if (a_number != read_issue_key(b.issue).has_value()) return a_number;
  return !a_number && a.issue > b.issue;
}

void plainly_order(std::vector<DrawRecord>& draws) {
  std::stable_sort(draws.begin(), draws.end(), plainly_newer);
}

MergedDraws plainly_merge(const std::vector<DrawRecord>& incoming,
                          const std::vector<DrawRecord>& local) {
  std::map<std::string, std::size_t> source;
  std::vector<DrawRecord> from_source;
  for (const DrawRecord& draw : incoming) {
    if (source.emplace(issue_identity(draw.issue), from_source.size()).second) {
      from_source.push_back(draw);
    }
  }
  std::vector<bool> held(from_source.size()), changed(from_source.size());
  std::set<std::string> seen;
  std::vector<DrawRecord> kept;
  for (const DrawRecord& draw : local) {
    const std::string identity = issue_identity(draw.issue);
    if (const auto found = source.find(identity); found != source.end()) {
      held[found->second] = true;
      if (!same_draw(from_source[found->second], draw)) changed[found->second] = true;
    } else if (seen.insert(identity).second) {
      kept.push_back(draw);
    }
  }
  MergedDraws merged;
  merged.incoming = from_source.size();
  merged.added = static_cast<std::size_t>(std::count(held.begin(), held.end(), false));
  merged.local = local.size();
  merged.kept = kept.size();
  std::vector<std::pair<DrawRecord, bool>> all;
  for (std::size_t i = 0; i < from_source.size(); ++i) all.emplace_back(from_source[i], changed[i]);
  for (const DrawRecord& draw : kept) all.emplace_back(draw, false);
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return plainly_newer(a.first, b.first); });
  for (const auto& [draw, was_changed] : all) {
    merged.draws.push_back(draw);
    if (was_changed) merged.changed.push_back(draw.issue);
  }
  return merged;
}

std::string full_width(const std::string& digits) {
  std::string out;
  for (const char c : digits) out += "\xEF\xBC" + std::string(1, static_cast<char>(0x90 + c - '0'));
  return out;
}

// Issues that name one draw in several ways, numbers beyond 64 bits that differ only at their
// end, signs, zeros and texts that are no number at all.
std::string random_issue(std::mt19937& random) {
  const std::string draw = std::to_string(26001 + random() % 12);
  switch (random() % 14) {
    case 0:
      return "20" + draw;
    case 1:
      return "0" + draw;
    case 2:
      return "+" + draw;
    case 3:
      return full_width(draw);
    case 4:
      return std::string(random() % 2 ? "-" : "") + std::to_string(random() % 3);
    case 5:
      return (random() % 2 ? "-" : "") + std::string("12345678901234567890") +
             std::to_string(random() % 3);
    case 6:
      return random() % 2 ? "999999999999999999" : "1000000000000000000";
    case 7:
      return std::vector<std::string>{"abc", "abd", "第1期", "", "x26001"}[random() % 5];
    default:
      return draw;
  }
}

// A few days, so that many draws share one, and dates no draw has but a record may hold.
Date random_date(std::mt19937& random) {
  static const Date kDates[] = {{2026, 1, 3},  {2026, 1, 5},   {2025, 12, 30}, {2026, 1, 5},
                                {12000, 1, 1}, {-1, 1, 1},     {2026, 0, 0},   {2026, 1, 100},
                                {2026, 1, 4},  {2026, 13, 100}};
  return kDates[random() % (random() % 4 == 0 ? std::size(kDates) : 4)];
}

std::vector<DrawRecord> random_draws(std::mt19937& random, std::size_t count) {
  std::vector<DrawRecord> draws(count);
  for (DrawRecord& draw : draws) {
    draw.issue = random_issue(random);
    draw.date = random_date(random);
    draw.front_numbers[0] = static_cast<std::int64_t>(random() % 2);
    draw.back_number = static_cast<std::int64_t>(random() % 2);
  }
  // As an import hands them in (ordered), as a file may hold them (oldest first), or in no order.
  switch (random() % 3) {
    case 0:
      plainly_order(draws);
      break;
    case 1:
      plainly_order(draws);
      std::reverse(draws.begin(), draws.end());
      break;
    default:
      break;
  }
  return draws;
}

void expect_same(const MergedDraws& merged, const MergedDraws& expected) {
  EXPECT_EQ(merged.draws, expected.draws);
  EXPECT_EQ(merged.incoming, expected.incoming);
  EXPECT_EQ(merged.added, expected.added);
  EXPECT_EQ(merged.local, expected.local);
  EXPECT_EQ(merged.kept, expected.kept);
  EXPECT_EQ(merged.changed, expected.changed);
}

TEST(HistoryMerge, RandomListsMergeAndOrderAsPlainlyWritten) {
  std::mt19937 random(20260103);
  for (int round = 0; round < 3000 && !HasFailure(); ++round) {
    const std::vector<DrawRecord> incoming = random_draws(random, random() % 40);
    const std::vector<DrawRecord> local = random_draws(random, random() % 40);
    SCOPED_TRACE("round " + std::to_string(round));
    const MergedDraws expected_merge = plainly_merge(incoming, local);
    expect_same(merge_draws(incoming, local), expected_merge);
    // The same with the local draws handed in one at a time, as a history file is read.
    DrawMerge merge(incoming, local.size());
    for (DrawRecord draw : local) merge.add_local(std::move(draw));
    expect_same(std::move(merge).finish(), expected_merge);
    std::vector<DrawRecord> ordered = incoming, expected = incoming;
    order_by_date_then_issue(ordered);
    plainly_order(expected);
    EXPECT_EQ(ordered, expected);
  }
}

// Lists long enough that the merge gives their memory back as it goes, as it does for an import
// of millions of draws.
TEST(HistoryMerge, LongListsMergeAsPlainlyWritten) {
  // Newest first, as an import hands them in, a few on each day.
  std::vector<DrawRecord> incoming(80'000), local;
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    DrawRecord& draw = incoming[i];
    draw.issue = std::to_string(3'000'000 - i);
    draw.date = {2100 - static_cast<int>(i / 300), 12 - static_cast<int>(i / 25 % 12), 1};
    draw.back_number = static_cast<std::int64_t>(i % 10);
    // Every third draw held, one in a hundred of them otherwise, and as many of the history's
    // own with issues that are no number.
    if (i % 3 == 0) {
      local.push_back(draw);
      if (i % 300 == 0) local.back().back_number += 1;
      local.push_back(draw);
      local.back().issue = "L" + draw.issue;
    }
  }
  expect_same(merge_draws(incoming, local), plainly_merge(incoming, local));
  expect_same(merge_draws(local, incoming), plainly_merge(local, incoming));
}

}  // namespace
}  // namespace tarvelio
