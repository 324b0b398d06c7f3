// SPDX-License-Identifier: GPL-3.0-or-later
// Issue numbers read as whole decimal numbers of any length (an optional sign, Unicode digits),
// for ordering draws: compact keys that compare without copying the digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelio {

// The sign, the count of significant digits (without leading zeros) and the value of the first
// of them; numbers too long for that are told apart by reading their issues again.
struct IssueKey {
  std::uint64_t leading = 0;  // the first 19 significant digits (or all)
  std::size_t digits = 0;     // 0 for zero
  std::uint32_t record = 0;   // free for the caller: where the record stands
  bool negative = false;
};

// Nullopt when the issue is not a whole number.
std::optional<IssueKey> read_issue_key(std::string_view issue);

// Negative, zero or positive as the number of `a` (read from `a_issue`) is smaller than, equal to
// or larger than that of `b`.
int compare_issue_keys(const IssueKey& a, std::string_view a_issue, const IssueKey& b,
                       std::string_view b_issue);

// The same for two issue texts; nullopt when either is not a whole number.
std::optional<int> compare_issues(std::string_view a, std::string_view b);

// What tells whether two issues name the same draw: a whole number as its ASCII digits without
// leading zeros (and its sign), where the seven-digit form YYYYNNN of years 2000-2099 becomes
// the five-digit YYNNN that the draw source uses ("2026096", "26096" and "026096" name one
// draw). Any other issue stands for itself.
std::string issue_identity(std::string_view issue);

// Whether an issue is written as draws are numbered: 5 to 7 decimal digits and nothing else
// (YYNNN, as the draw source numbers them, or YYYYNNN).
bool is_plausible_issue(std::string_view issue);

}  // namespace tarvelio
