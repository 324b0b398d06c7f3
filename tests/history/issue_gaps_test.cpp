// SPDX-License-Identifier: GPL-3.0-or-later
// The issues a history lacks, on histories made with holes where a test wants them.
#include "history/issue_gaps.h"

#include "support/random_draws.h"
#include "support/real_draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tarvelio {
namespace {

TEST(YearIssue, ReadsBothNumberingsAndNothingElse) {
  struct Case {
    const char* issue;
    std::optional<YearIssue> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"26096", YearIssue{2026, 96}},
           {"2026096", YearIssue{2026, 96}},
           {"026096", YearIssue{2026, 96}},  // the same draw, as the merge has it
           {"04001", YearIssue{2004, 1}},
           {"1999151", YearIssue{1999, 151}},
           {"２６０９６", YearIssue{2026, 96}},  // full-width digits
           {"26000", std::nullopt},              // no draw is numbered 000
           {"2026000", std::nullopt},
           {"202609", std::nullopt},  // six significant digits: no source numbers so
           {"2609", std::nullopt},
           {"20260961", std::nullopt},
           {"26A96", std::nullopt},
           {"-26096", std::nullopt},
           {"", std::nullopt},
       }) {
    const std::optional<YearIssue> read = year_issue(c.issue);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.issue;
    if (read) {
      EXPECT_EQ(read->year, c.expected->year) << c.issue;
      EXPECT_EQ(read->number, c.expected->number) << c.issue;
    }
  }
}

// `draws` without the issues named.
std::vector<DrawRecord> without(std::vector<DrawRecord> draws, const std::set<std::string>& gone) {
  std::erase_if(draws, [&](const DrawRecord& d) { return gone.contains(d.issue); });
  return draws;
}

// 2025001-2025150 and 2026001-2026210, newest first.
std::vector<DrawRecord> two_years() {
  std::vector<DrawRecord> draws = test::uniform_random_draws(210, 1, 2026210);
  const std::vector<DrawRecord> earlier = test::uniform_random_draws(150, 2, 2025150);
  draws.insert(draws.end(), earlier.begin(), earlier.end());
  return draws;
}

TEST(IssueGaps, ListsTheHolesInsideEachYear) {
  EXPECT_EQ(issue_gaps(two_years()), std::vector<YearGaps>{});
  EXPECT_EQ(issue_gaps(without(two_years(), {"2026198", "2026207", "2026208", "2025003"})),
            (std::vector<YearGaps>{{2025, {3}}, {2026, {198, 207, 208}}}));
  // The order of the draws and their numbering do not matter; 26100 and 2026100 are one draw.
  std::vector<DrawRecord> mixed = without(two_years(), {"2026100", "2026101"});
  mixed.push_back(mixed.front());
  mixed.back().issue = "26100";
  std::reverse(mixed.begin(), mixed.end());
  EXPECT_EQ(issue_gaps(mixed), (std::vector<YearGaps>{{2026, {101}}}));
}

TEST(IssueGaps, AYearsStartCountsOnlyWhenTheHistoryReachesBeforeIt) {
  // The history starts at 2025011: nothing before it is missing. 2026 has earlier years, so its
  // first draws are.
  std::vector<DrawRecord> draws = two_years();
  std::erase_if(draws, [](const DrawRecord& d) {
    return d.issue < "2025011" || (d.issue >= "2026001" && d.issue <= "2026003");
  });
  EXPECT_EQ(issue_gaps(draws), (std::vector<YearGaps>{{2026, {1, 2, 3}}}));
  // Whatever follows a year's last held draw is unknown: 2025 may have ended at 140.
  EXPECT_EQ(issue_gaps(without(two_years(), {"2025141", "2025145", "2025150"})),
            (std::vector<YearGaps>{{2025, {141, 145}}}));
}

TEST(IssueGaps, PassesOverIssuesWithoutAYearAndFindsNoneInTheRealDraws) {
  std::vector<DrawRecord> draws = without(two_years(), {"2026005"});
  for (const char* odd : {"A001", "2026", "202600", "99999999"}) {
    draws.push_back(draws.front());
    draws.back().issue = odd;
  }
  EXPECT_EQ(issue_gaps(draws), (std::vector<YearGaps>{{2026, {5}}}));
  EXPECT_EQ(issue_gaps({}), std::vector<YearGaps>{});
  // 19001-19151, 20001-20133 and 21001-21151, every one held.
  EXPECT_EQ(issue_gaps(test::real_draws_2019_2021()), std::vector<YearGaps>{});
}

}  // namespace
}  // namespace tarvelio
