// SPDX-License-Identifier: GPL-3.0-or-later
// 排列3 is drawn as 排列5's first three digits, so where both histories are kept side by side an
// issue they tell apart is a mistake in one of them, worth naming after either is written.
#pragma once

#include "core/game.h"
#include "history/draw_record.h"

#include <string>
#include <vector>

namespace tarvelio {

// The year from which the two games have been drawn as one.
inline constexpr int kSharedDrawSince = 2005;

// The issues, from kSharedDrawSince on, that both histories hold (issue_identity) with `front`'s
// digits other than the first `digits` of `whole`'s draw: oldest first, as `front` writes them.
// Issues only one history holds, and those without a year (year_issue), are passed over.
std::vector<std::string> disagreeing_issues(const std::vector<DrawRecord>& front,
                                            const std::vector<DrawRecord>& whole, int digits);

// "排列3与排列5前三位不一致：第2021001、2021005期": the first kListedGaps issues, then how many in
// all
// ("…等12期"); empty without any.
std::string disagreeing_issues_text(const SharedDraw& pair, const std::vector<std::string>& issues);

// What an update of `game`'s history at `history_file` (now holding `written`) says of the other
// game of its pair (shared_draw) when that game's history file is in the same folder: the line of
// disagreeing_issues_text. Empty for a game without a pair, without that file, or when it cannot
// be read; it is read leniently, within the input bounds.
std::string shared_draw_note(const Game& game, const std::vector<DrawRecord>& written,
                             const std::string& history_file);

}  // namespace tarvelio
