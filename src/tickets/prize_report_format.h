// SPDX-License-Identifier: GPL-3.0-or-later
// What the prize reports share in their layout: the 70-character rule, headings between rules
// and two-digit ticket indexes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelio {

inline constexpr std::string_view kPrizeReportRule =
    "======================================================================";

// The rule, the title, the rule and an empty line.
inline void add_prize_heading(std::string& report, std::string_view title) {
  report.append(kPrizeReportRule).append("\n").append(title).append("\n");
  report.append(kPrizeReportRule).append("\n\n");
}

// "07", "12", "123": a ticket's index as the reports write it.
inline std::string two_digit_index(std::size_t index) {
  std::string text = std::to_string(index);
  if (text.size() < 2) text.insert(0, "0");
  return text;
}

}  // namespace tarvelio
