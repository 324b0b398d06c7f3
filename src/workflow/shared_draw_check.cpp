// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/shared_draw_check.h"

#include "core/file_path.h"
#include "history/history_file.h"
#include "history/issue_gaps.h"
#include "history/issue_number.h"
#include "history/lenient_read.h"
#include "workflow/history_notes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarvelio {

namespace {

// Finds issues on which two paired games disagree, where the draw of one is the leading digits of
// the other's. shared_draw_note looks for the partner's history beside the file just written,
// reads it, puts the two histories in front and whole order and has disagreeing_issues compare
// them; disagreeing_issues_text words the result. An empty string covers both no disagreement and
// nothing to compare with. same_digits needs `digits` to fit in both front arrays.
bool same_digits(const DrawRecord& front, const DrawRecord& whole, int digits) {
  return std::equal(front.front_numbers.begin(), front.front_numbers.begin() + digits,
                    whole.front_numbers.begin());
}

}  // namespace

std::vector<std::string> disagreeing_issues(const std::vector<DrawRecord>& front,
                                            const std::vector<DrawRecord>& whole, int digits) {
  // The map points into `whole`, which must not change while it is used. emplace keeps the first
  // draw of an issue that occurs twice.
  std::unordered_map<std::string, const DrawRecord*> whole_by_issue;
  whole_by_issue.reserve(whole.size());
  for (const DrawRecord& draw : whole) whole_by_issue.emplace(issue_identity(draw.issue), &draw);
  std::vector<std::pair<std::pair<int, int>, std::string>> found;
  for (const DrawRecord& draw : front) {
    const std::optional<YearIssue> issue = year_issue(draw.issue);
    if (!issue || issue->year < kSharedDrawSince) continue;
    const auto held = whole_by_issue.find(issue_identity(draw.issue));
    if (held == whole_by_issue.end() || same_digits(draw, *held->second, digits)) continue;
    // Year and number lead the sort key, since issues may be written with two or four year digits:
    // 2018005 must come before 19001, which plain text order would reverse.
    found.push_back({{issue->year, issue->number}, draw.issue});
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> issues;
  issues.reserve(found.size());
  for (auto& each : found) issues.push_back(std::move(each.second));
  return issues;
}

std::string disagreeing_issues_text(const SharedDraw& pair,
                                    const std::vector<std::string>& issues) {
  if (issues.empty()) return {};
  static constexpr std::array<std::string_view, 10> kNumerals = {"零", "一", "二", "三", "四",
                                                                 "五", "六", "七", "八", "九"};
  std::string text = std::string(pair.front->name) + "与" + std::string(pair.whole->name) + "前" +
                     std::string(kNumerals[static_cast<std::size_t>(pair.front->digits % 10)]) +
                     "位不一致：第";
  return text + capped_list(issues) + "期";
}

std::string shared_draw_note(const Game& game, const std::vector<DrawRecord>& written,
                             const std::string& history_file) {
  const std::optional<SharedDraw> pair = shared_draw(game);
  if (!pair) return {};
  // The pair is matched by address, not by name, so `game` must be the very object shared_draw
  // points to; a copy of the front game would be taken for the whole one.
  const Game& other = pair->front == &game ? *pair->whole : *pair->front;
  const std::filesystem::path history = file_path(history_file);
  // A bare file name has an empty parent path, so the current folder stands in for it.
  const std::filesystem::path beside =
      (history.has_parent_path() ? history.parent_path() : std::filesystem::path(".")) /
      file_path(other.history_file);
  std::error_code ec;
  // With an error code passed, a failed lookup does not throw and counts as no file.
  if (!std::filesystem::is_regular_file(beside, ec)) return {};
  // A history written under the other game's name holds no draws of its own to compare.
  if (std::filesystem::equivalent(beside, history, ec)) return {};
  const Result<std::string> bytes = read_history_file(path_text(beside));
  if (!bytes) return {};
  const std::vector<DrawRecord> held = read_draws_leniently(*bytes, nullptr, other);
  // The written history may be either side of the pair. The order matters, as the issues are
  // reported in the spelling of the first argument.
  const bool front_written = pair->front == &game;
  return disagreeing_issues_text(
      *pair, disagreeing_issues(front_written ? written : held, front_written ? held : written,
                                pair->front->digits));
}

}  // namespace tarvelio
