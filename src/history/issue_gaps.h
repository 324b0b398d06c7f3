// SPDX-License-Identifier: GPL-3.0-or-later
// Issues missing from a history: the draws of a year are numbered from 001 up without a hole
// (YYNNN or YYYYNNN), so a number that is absent among those of its year is a draw the history
// lacks.
#pragma once

#include "history/draw_record.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tarvelio {

// An issue's year and its number within that year.
struct YearIssue {
  int year = 0;
  int number = 0;  // 1-999
};

// YYNNN (years 2000-2099, a leading zero allowed) or YYYYNNN; nothing for an issue of another
// shape, or numbered 000.
std::optional<YearIssue> year_issue(std::string_view issue);

struct YearGaps {
  int year = 0;
  std::vector<int> missing;  // ascending

  friend bool operator==(const YearGaps&, const YearGaps&) = default;
};

// The numbers missing in each year that has any, years ascending; draws whose issue has no year
// (year_issue) are passed over. Missing are the numbers between a year's first and last held
// issue and, in every year but the history's first, those from 001 up to its first held one:
// the history reaches back before that year, so the year's early draws belong in it. How many
// draws a year has varies (the 2020 pause), so the numbers after a year's last held issue are
// never counted missing; nor are those before the first draw of the history's first year, where
// the history simply starts. Time and memory grow with the draws, not with their order.
std::vector<YearGaps> issue_gaps(const std::vector<DrawRecord>& draws);

}  // namespace tarvelio
