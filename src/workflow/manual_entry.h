// SPDX-License-Identifier: GPL-3.0-or-later
// One draw typed in by hand, for a draw the source has not published yet: read and checked as an
// import checks a file's draws, each problem naming the field it is in.
#pragma once

#include "core/date.h"
#include "history/draw_record.h"

#include <string>
#include <variant>

namespace tarvelio {

// The fields of the entry, as typed.
struct DrawEntry {
  std::string issue;    // "26097" or "2026097"
  std::string date;     // YYYY-MM-DD
  std::string numbers;  // as the prize check's draw entry reads them: "142695+5", "1 4 2 6 9 5 5"
};

enum class EntryField { issue, date, numbers };

struct EntryProblem {
  EntryField field;
  std::string message;  // "期号：…", "开奖日期：…" or "开奖号码：…"

  friend bool operator==(const EntryProblem&, const EntryProblem&) = default;
};

// The draw of the entry, its issue in ASCII digits; or the first problem, the fields taken in
// the order above. The issue is YYNNN or YYYYNNN (year_issue), the date a real day no later
// than `latest_date` (latest_draw_date: tomorrow) and in the issue's year, and the numbers six
// front digits and a back number that the rules of the date's era allow.
std::variant<DrawRecord, EntryProblem> read_draw_entry(const DrawEntry& entry,
                                                       const Date& latest_date);

// "第26097期（2026-08-23）142695+5": how the entry's messages name a draw.
std::string entered_draw_text(const DrawRecord& draw);

}  // namespace tarvelio
