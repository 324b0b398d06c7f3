// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file to import, of any kind (text in every shape, or a workbook), on arbitrary bytes.
#include "core/rule_era.h"
#include "fuzz_check.h"
#include "history/draw_file_import.h"
#include "history/issue_number.h"

#include <algorithm>
#include <cstdint>

namespace {

void check_listed(const tarvelio::SkippedLines& lines) {
  FUZZ_CHECK(lines.first.size() == std::min(lines.count, tarvelio::SkippedLines::kListed));
  FUZZ_CHECK(std::is_sorted(lines.first.begin(), lines.first.end()));
  FUZZ_CHECK(lines.first.empty() || lines.first.front() >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A fixed day, so that a finding replays the same way on any day.
  const tarvelio::Date latest{2026, 12, 17};
  const auto imported = tarvelio::read_draw_file(bytes, latest);
  if (!imported) {
    FUZZ_CHECK(!imported.error().empty());
    return 0;
  }
  check_listed(imported->unreadable);
  check_listed(imported->against_rules);
  check_listed(imported->bad_issue);
  check_listed(imported->future_date);
  if (imported->conflict) FUZZ_CHECK(imported->draws.empty());
  const tarvelio::DrawRecord* previous = nullptr;
  for (const auto& draw : imported->draws) {
    // Only draws that can be real are imported, newest first by date, then issue.
    FUZZ_CHECK(tarvelio::draw_follows_rules(tarvelio::rule_era(draw.date), draw.front_numbers,
                                            draw.back_number));
    FUZZ_CHECK(tarvelio::is_plausible_issue(draw.issue));
    FUZZ_CHECK(draw.date <= latest);
    if (previous) {
      FUZZ_CHECK(previous->date > draw.date ||
                 (previous->date == draw.date &&
                  tarvelio::compare_issues(previous->issue, draw.issue) > 0));
    }
    previous = &draw;
  }
  const std::size_t kinds =
      std::size_t{imported->unreadable.count > 0} + std::size_t{imported->against_rules.count > 0} +
      std::size_t{imported->bad_issue.count > 0} + std::size_t{imported->future_date.count > 0};
  FUZZ_CHECK(tarvelio::skipped_lines_report(*imported).size() == kinds);
  return 0;
}
