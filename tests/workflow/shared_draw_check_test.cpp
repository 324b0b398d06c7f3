// SPDX-License-Identifier: GPL-3.0-or-later
// 排列3 against 排列5's first three digits: which issues the two histories tell apart, and how an
// update names them.
#include "workflow/shared_draw_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelio {
namespace {

// Compares a history of three-digit draws with one of five-digit draws through disagreeing_issues,
// then checks the sentence that disagreeing_issues_text builds from the issues found. The two
// record builders fix the date and the last field, so that cases vary in issue and digits alone.
// The five-digit builder appends 7 and 8, which a comparison of three digits has to leave out. The
// text test takes its pair of games from shared_draw, which yields nothing for a game without such
// a pair.
DrawRecord pl3(const char* issue, std::int64_t a, std::int64_t b, std::int64_t c) {
  return DrawRecord{issue, {2021, 1, 1}, {a, b, c}, 0};
}

DrawRecord pl5(const char* issue, std::int64_t a, std::int64_t b, std::int64_t c) {
  return DrawRecord{issue, {2021, 1, 1}, {a, b, c, 7, 8}, 0};
}

TEST(SharedDraw, NamesTheIssuesBothHoldWithOtherDigitsFrom2005On) {
  struct Case {
    const char* name;
    std::vector<DrawRecord> front;
    std::vector<DrawRecord> whole;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"agreeing",
       {pl3("2021002", 1, 2, 3), pl3("2021001", 0, 0, 9)},
       {pl5("2021002", 1, 2, 3), pl5("2021001", 0, 0, 9)},
       {}},
      // Oldest first, as 排列3 writes them, whichever form 排列5 writes them in.
      {"differing",
       {pl3("2021005", 1, 2, 3), pl3("2021002", 4, 4, 4), pl3("2021001", 0, 0, 9)},
       {pl5("21005", 1, 2, 4), pl5("2021002", 4, 4, 4), pl5("2021001", 9, 0, 0)},
       {"2021001", "2021005"}},
      {"before 2005",
       {pl3("2004300", 1, 2, 3), pl3("05001", 1, 2, 3)},
       {pl5("2004300", 3, 2, 1), pl5("2005001", 3, 2, 1)},
       {"05001"}},
      {"in one file only",
       {pl3("2021003", 1, 2, 3), pl3("2021001", 1, 2, 3)},
       {pl5("2021002", 3, 2, 1), pl5("2021001", 1, 2, 3)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 3 is how many leading digits are compared: 2021005 differs as 1 2 3 against 1 2 4, while
    // 2021002 agrees. An issue keeps the first history's spelling, so 21005 in the second comes
    // back as 2021005.
    EXPECT_EQ(disagreeing_issues(c.front, c.whole, 3), c.expected);
  }
}

TEST(SharedDraw, TextListsTenThenCountsTheRest) {
  const SharedDraw pair = *shared_draw(kPl5Game);
  EXPECT_EQ(disagreeing_issues_text(pair, {}), "");
  EXPECT_EQ(disagreeing_issues_text(pair, {"2021001", "2021005"}),
            "排列3与排列5前三位不一致：第2021001、2021005期");
  std::vector<std::string> many;
  // Twelve issues, 2021101 to 2021112: ten are listed and the closing count gives the total of 12,
  // not the two left out.
  for (int n = 101; n <= 112; ++n) many.push_back("2021" + std::to_string(n));
  EXPECT_EQ(disagreeing_issues_text(pair, many),
            "排列3与排列5前三位不一致：第2021101、2021102、2021103、2021104、2021105、2021106、"
            "2021107、2021108、2021109、2021110等12期");
  EXPECT_FALSE(shared_draw(kQxcGame));
  EXPECT_FALSE(shared_draw(kFc3dGame));
}

}  // namespace
}  // namespace tarvelio
