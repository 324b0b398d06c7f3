// SPDX-License-Identifier: GPL-3.0-or-later
// How the draws spread over the ten-thousand groups (blocks of 10,000 consecutive sequence
// numbers): counts, per-group details, a summary and an XLSX workbook of the counts.
#pragma once

#include "core/date.h"
#include "core/game.h"
#include "core/result.h"
#include "core/sequence_entry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

// Group number -> number of entries in it (at least 1), ascending by group.
using GroupCounts = std::map<int, std::size_t>;

struct GroupDetail {
  std::size_t count = 0;
  // Parallel lists, in the order of the input entries.
  std::vector<int> sequences;
  std::vector<std::string> issues;
  std::vector<Date> dates;

  friend bool operator==(const GroupDetail&, const GroupDetail&) = default;
};

struct GroupSummary {
  std::size_t total_sequences = 0;
  std::size_t total_groups = 0;
  std::size_t max_count = 0;
  std::size_t min_count = 0;
  double average_count = 0.0;              // total_sequences / total_groups, not rounded
  std::vector<int> most_frequent_groups;   // ascending
  std::vector<int> least_frequent_groups;  // ascending
};

class QXCTenThousandAnalyzer {
 public:
  // Prints on standard output.
  QXCTenThousandAnalyzer();
  // Prints on `console`, which outlives the analyzer.
  explicit QXCTenThousandAnalyzer(std::ostream& console);
  // Counts the groups of `game` (its group size and name) instead of 七星彩's.
  QXCTenThousandAnalyzer(std::ostream& console, const Game& game);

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

  // Writes the counts as a one-sheet workbook under `filename`, replacing an existing file, and
  // prints what export_to_excel prints on success; false, writing nothing, for an empty list.
  // The engine links libxlsxwriter like any other library (a system without it cannot start the
  // program), so there is no "writer missing" outcome. A file that cannot be saved is a failure
  // "<file>: <description>", the description in the platform's (or the workbook library's)
  // own words. The library builds the workbook in a private scratch folder
  // (core/scratch_folder.h: gone even when SIGINT or SIGTERM ends the program), whose bytes are
  // then written beside the target under a temporary name and renamed over it, so a failed save
  // leaves an existing file untouched.
  Result<bool> write_workbook(const std::vector<SequenceEntry>& sequence_numbers,
                              const std::string& filename) const;

  // write_workbook, with false for a failure too, whose reason goes to the console.
  bool export_to_excel(const std::vector<SequenceEntry>& sequence_numbers,
                       const std::string& filename) const;

  const std::string lottery_type = "qxc";

 private:
  std::ostream* console_;
  const Game* game_ = &kQxcGame;
};

}  // namespace tarvelio
