// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the ten-thousand group analysis: QXCTenThousandAnalyzer. The group types, the
// counting and the workbook live in analysis/ten_thousand_groups.
#pragma once

#include "analysis/ten_thousand_groups.h"
#include "core/date.h"
#include "core/sequence_entry.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

class QXCTenThousandAnalyzer {
 public:
  explicit QXCTenThousandAnalyzer(std::ostream& console = std::cout);

  // Prints the group lines (or "没有数据可供分析" for an empty list) on the console.
  GroupCounts analyze_ten_thousand_groups(const std::vector<SequenceEntry>& sequence_numbers) const;

  // Prints nothing.
  std::map<int, GroupDetail> get_detailed_group_info(
      const std::vector<SequenceEntry>& sequence_numbers) const;

  // First and last sequence number of a group; any int, no validation.
  std::pair<std::int64_t, std::int64_t> get_group_range(int group_number) const;

  // (s - 1) div 10,000 + 1, rounding down also for negative numbers: 0 and -5 are in group 0.
  int find_group_for_sequence(int sequence_number) const;

  // Counts the groups (printing as analyze_ten_thousand_groups does); empty for an empty list.
  std::optional<GroupSummary> get_statistics_summary(
      const std::vector<SequenceEntry>& sequence_numbers) const;

  // Writes the counts as a one-sheet workbook under `filename`, replacing an existing file.
  // Returns false, writing nothing, for an empty list. The engine links libxlsxwriter like any
  // other library (a system without it cannot start the program), so there is no "writer
  // missing" outcome.
  //
  // Throws WorkbookSaveError when the file cannot be saved: the one failure of this engine that
  // reaches the caller as an exception. The library builds the workbook in a private scratch
  // folder (core/scratch_folder.h: gone even when SIGINT or SIGTERM ends the program), whose
  // bytes are then written beside the target under a temporary name and renamed over it, so a
  // failed save leaves an existing file untouched.
  bool export_to_excel(const std::vector<SequenceEntry>& sequence_numbers,
                       const std::string& filename) const;

  const std::string lottery_type = "qxc";

 private:
  std::ostream* console_;
};

}  // namespace tarvelio
