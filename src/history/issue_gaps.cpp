// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/issue_gaps.h"

#include "core/text_utils.h"

#include <bitset>
#include <cstdint>
#include <map>

namespace tarvelio {

namespace {

constexpr int kNumbersAYear = 1000;  // NNN

}  // namespace

std::optional<YearIssue> year_issue(std::string_view issue) {
  std::int64_t value = 0;
  int digits = 0;
  for (std::size_t pos = 0; pos < issue.size();) {
    const std::optional<int> digit = text::digit_value(text::next_code_point(issue, pos));
    if (!digit || ++digits > 7) return std::nullopt;
    value = value * 10 + *digit;
  }
  if (digits < 5) return std::nullopt;
  // As issue_identity has it: leading zeros aside, up to five digits are YYNNN of 2000-2099 and
  // seven are YYYYNNN; six significant digits are no numbering a source uses.
  int year = 0;
  if (value < 100'000) {
    year = 2000 + static_cast<int>(value / kNumbersAYear);
  } else if (value >= 1'000'000) {
    year = static_cast<int>(value / kNumbersAYear);
  } else {
    return std::nullopt;
  }
  const int number = static_cast<int>(value % kNumbersAYear);
  if (number == 0) return std::nullopt;
  return YearIssue{year, number};
}

std::vector<YearGaps> issue_gaps(const std::vector<DrawRecord>& draws) {
  std::map<int, std::bitset<kNumbersAYear>> held;
  // Draws come a year at a time, so the year of the draw before is nearly always the one.
  int last_year = 0;
  std::bitset<kNumbersAYear>* numbers = nullptr;
  for (const DrawRecord& draw : draws) {
    const std::optional<YearIssue> issue = year_issue(draw.issue);
    if (!issue) continue;
    if (numbers == nullptr || issue->year != last_year) {
      numbers = &held[issue->year];
      last_year = issue->year;
    }
    numbers->set(static_cast<std::size_t>(issue->number));
  }

  std::vector<YearGaps> gaps;
  for (auto it = held.begin(); it != held.end(); ++it) {
    const std::bitset<kNumbersAYear>& numbers_of_year = it->second;
    int first = 1;
    while (!numbers_of_year.test(static_cast<std::size_t>(first))) ++first;
    int last = kNumbersAYear - 1;
    while (!numbers_of_year.test(static_cast<std::size_t>(last))) --last;
    YearGaps year{it->first, {}};
    for (int n = it == held.begin() ? first : 1; n < last; ++n) {
      if (!numbers_of_year.test(static_cast<std::size_t>(n))) year.missing.push_back(n);
    }
    if (!year.missing.empty()) gaps.push_back(std::move(year));
  }
  return gaps;
}

}  // namespace tarvelio
