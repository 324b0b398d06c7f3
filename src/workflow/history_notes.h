// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's result pane says of the history itself whenever it was loaded or changed:
// that its newest draw is old, and which issues it lacks (`history --gaps` on the command line).
#pragma once

#include "core/date.h"
#include "history/draw_record.h"
#include "history/issue_gaps.h"

#include <string>
#include <vector>

namespace tarvelio {

// A newest draw older than this many days is worth a word: draws are three a week.
inline constexpr int kStaleAfterDays = 7;

// "最新一期开奖为12天前（2026-08-21），可联网更新或导入" when the latest date among the draws lies
// more than kStaleAfterDays whole days before `today`; empty otherwise, and without draws.
std::string staleness_text(const std::vector<DrawRecord>& draws, const Date& today);

// "期号不连续：2025年缺第3期；2026年缺第198、207、208期" (issue_gaps); empty without gaps. A
// year lists its first kListedGaps numbers, then how many it misses in all ("…等804期").
inline constexpr std::size_t kListedGaps = 10;
std::string issue_gaps_text(const std::vector<YearGaps>& gaps);

// The first kListedGaps of `items` joined by "、", then "等N" with how many there are in all when
// some are left out: "198、207、208", "1、2、…、10等804". The notes' lists of issues use it.
std::string capped_list(const std::vector<std::string>& items);

// "期号连续：没有缺少的期号": what `history --gaps` says of a history without gaps.
inline constexpr const char* kNoGapsText = "期号连续：没有缺少的期号";

// {"gaps":[{"year":2026,"missing":[198,207,208]}]}, every missing number; an empty list without
// gaps.
std::string issue_gaps_json(const std::vector<YearGaps>& gaps);

// The lines the pane shows after an update or an import: staleness_text, then issue_gaps_text,
// each only when it has something to say.
std::vector<std::string> history_notes(const std::vector<DrawRecord>& draws, const Date& today);

}  // namespace tarvelio
