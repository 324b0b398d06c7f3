// SPDX-License-Identifier: GPL-3.0-or-later
// How the draws spread over the ten-thousand groups (blocks of 10,000 consecutive sequence
// numbers): counts, per-group details, a summary and an XLSX workbook of the counts.
#pragma once

#include "core/date.h"

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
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

// The workbook could not be written. what() is "<file>: <description>"; description() is the
// platform's (or the workbook library's) own wording of the cause.
class WorkbookSaveError : public std::runtime_error {
 public:
  WorkbookSaveError(const std::string& filename, const std::string& description);
  const std::string& filename() const { return filename_; }
  const std::string& description() const { return description_; }

 private:
  std::string filename_;
  std::string description_;
};

}  // namespace tarvelio
