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
  const auto imported = tarvelio::read_draw_file(bytes);
  if (!imported) {
    FUZZ_CHECK(!imported.error().empty());
    return 0;
  }
  check_listed(imported->unreadable);
  check_listed(imported->against_rules);
  const tarvelio::DrawRecord* previous = nullptr;
  for (const auto& draw : imported->draws) {
    // Only draws that follow their era's rules are imported, newest first.
    FUZZ_CHECK(tarvelio::draw_follows_rules(tarvelio::rule_era(draw.date), draw.front_numbers,
                                            draw.back_number));
    if (previous) FUZZ_CHECK(tarvelio::compare_issues(previous->issue, draw.issue) >= 0);
    previous = &draw;
  }
  const std::size_t kinds =
      std::size_t{imported->unreadable.count > 0} + std::size_t{imported->against_rules.count > 0};
  FUZZ_CHECK(tarvelio::skipped_lines_report(*imported).size() == kinds);
  return 0;
}
