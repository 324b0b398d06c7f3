// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/draw_listing.h"

#include "history/draw_file_import.h"
#include "support/real_draws.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

// Newest first, across a year's end, the issues written in both forms, one that is no number.
const std::vector<DrawRecord> kDraws = {
    {"abc", Date{2021, 1, 7}, {1, 1, 1, 1, 1, 1}, 1},
    {"21003", Date{2021, 1, 5}, {7, 6, 2, 9, 1, 3}, 11},
    {"2021002", Date{2021, 1, 3}, {0, 0, 0, 0, 0, 0}, 0},
    {"21001", Date{2021, 1, 1}, {7, 0, 2, 9, 9, 9}, 14},
    {"2020133", Date{2020, 12, 29}, {1, 9, 5, 9, 0, 2}, 12},
    {"20132", Date{2020, 12, 27}, {5, 5, 2, 9, 7, 9}, 6},
    {"19001", Date{2019, 1, 1}, {6, 5, 9, 6, 6, 2}, 9},
};

// Turns the indices from matching_draws back into issue texts in the order they were returned, so
// a comparison with the result checks the order of the draws as well as which ones passed. The
// issues come out as kDraws spells them, five or seven digits, whatever form the bounds used.
std::vector<std::string> issues_shown(const DrawFilter& filter) {
  std::vector<std::string> issues;
  for (const std::size_t i : matching_draws(kDraws, filter)) issues.push_back(kDraws[i].issue);
  return issues;
}

// One row of the table: `text` also names the test case, and a field left out of `fields` puts no
// limit on the draws.
struct FilterCase {
  std::string text;
  DrawFilterFields fields;
  std::vector<std::string> shown;
};

class DrawFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DrawFilterTable, ShowsTheDrawsWithinEveryBound) {
  // Reading the fields can fail, so the result is asserted before it is dereferenced; a row whose
  // fields do not read ends here with the reader's own message.
  const auto filter = DrawFilter::read(GetParam().fields);
  ASSERT_TRUE(filter.ok()) << filter.error();
  EXPECT_EQ(issues_shown(*filter), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawFilterTable,
    ::testing::Values(
        FilterCase{
            "nothing set", {}, {"abc", "21003", "2021002", "21001", "2020133", "20132", "19001"}},
        FilterCase{"five digit bounds over the new year",
                   {.issue_from = "20133", .issue_to = "21002"},
                   {"2021002", "21001", "2020133"}},
        FilterCase{"seven digit bounds name the same draws",
                   {.issue_from = "2020133", .issue_to = "2021002"},
                   {"2021002", "21001", "2020133"}},
        FilterCase{"from only; an issue that is no number lies outside",
                   {.issue_from = " 21001 "},
                   {"21003", "2021002", "21001"}},
        FilterCase{"to only", {.issue_to = "20133"}, {"2020133", "20132", "19001"}},
        FilterCase{"bounds the wrong way round", {.issue_from = "21003", .issue_to = "21001"}, {}},
        FilterCase{"full width digits", {.issue_from = "２１００３"}, {"21003"}},
        FilterCase{"dates, both ends included",
                   {.date_from = "2020-12-29", .date_to = "2021-1-3"},
                   {"2021002", "21001", "2020133"}},
        FilterCase{"date from keeps an issue that is no number",
                   {.date_from = "2021-01-05"},
                   {"abc", "21003"}},
        FilterCase{
            "a digit at a position", {.pattern = "???9"}, {"21003", "21001", "2020133", "20132"}},
        FilterCase{"pattern with back number", {.pattern = "7?29??+14"}, {"21001"}},
        FilterCase{"every field at once",
                   {.issue_from = "2020100",
                    .issue_to = "21003",
                    .date_from = "2020-12-28",
                    .date_to = "2021-01-05",
                    .pattern = "7"},
                   {"21003", "21001"}}),
    test::RowNameFromText{});

// Which of two draws a pattern lets through: "762913+11" (current rules) and "659662+9" (the
// earlier rules' seven digits 6596629).
struct PatternCase {
  std::string text;
  bool first;
  bool second;
};

// Runs each pattern against the same two draws, so a row states both what must match and what must
// not.
class NumberPatternTable : public ::testing::TestWithParam<PatternCase> {};

TEST_P(NumberPatternTable, MatchesByPosition) {
  const DrawRecord first{"21003", Date{2021, 1, 5}, {7, 6, 2, 9, 1, 3}, 11};
  const DrawRecord second{"19001", Date{2019, 1, 1}, {6, 5, 9, 6, 6, 2}, 9};
  const auto pattern = read_number_pattern(GetParam().text);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern->matches(first), GetParam().first);
  EXPECT_EQ(pattern->matches(second), GetParam().second);
}

// The back number is compared as a whole, so "+1" does not match 11. Without a plus sign a seventh
// character stands for the back number: "6596629" reads as 659662+9. An empty side of the plus
// sign is open, as in "762913+" and "+11". Spaces are ignored even inside the back number, where
// "1 1" still means 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberPatternTable,
    ::testing::Values(PatternCase{"762913+11", true, false}, PatternCase{"762913+1", false, false},
                      PatternCase{"7?2???", true, false}, PatternCase{"???9", true, false},
                      PatternCase{"??????+9", false, true}, PatternCase{"6596629", false, true},
                      PatternCase{"65966?9", false, true}, PatternCase{"6596628", false, false},
                      PatternCase{"******+*", true, true}, PatternCase{"xXxXxX+?", true, true},
                      PatternCase{"762913+", true, false}, PatternCase{"+11", true, false},
                      PatternCase{"６５９６６２＋９", false, true},
                      PatternCase{"？６？？？？", true, false},
                      PatternCase{"？５＊？？？", false, true},
                      PatternCase{" 7 6 2 9 1 3 + 1 1 ", true, false}),
    test::RowNameFromText{});

TEST(DrawFilter, FieldsThatDoNotReadSayWhichAndWhy) {
  // Each row has one faulty field, so the message can only come from that one. Seven digits before
  // a plus sign and eight digits without one give different messages. A question mark stands for
  // the whole back number, never for one of its digits, hence "1?" fails just as 15 does.
  const std::vector<std::pair<DrawFilterFields, std::string>> cases = {
      {{.issue_from = "21"}, "起始期号应为5至7位数字（如 21001 或 2021001），当前输入：“21”"},
      {{.issue_to = "21001a"}, "截止期号应为5至7位数字（如 21001 或 2021001），当前输入：“21001a”"},
      {{.date_from = "2021-02-30"},
       "起始日期应写作“年-月-日”（如 2021-01-05），当前输入：“2021-02-30”"},
      {{.date_to = "昨天"}, "截止日期应写作“年-月-日”（如 2021-01-05），当前输入：“昨天”"},
      {{.pattern = "7629130+1"}, "号码模式的前区最多6位，当前输入：“7629130+1”"},
      {{.pattern = "76291311"}, "号码模式最多写前区6位和后区号码，当前输入：“76291311”"},
      {{.pattern = "762913+15"},
       "号码模式的后区号码应为0-14，或用 ? 表示不限，当前输入：“762913+15”"},
      {{.pattern = "762913+1?"},
       "号码模式的后区号码应为0-14，或用 ? 表示不限，当前输入：“762913+1?”"},
      {{.pattern = "1+2+3"}, "号码模式中只能有一个 +，当前输入：“1+2+3”"},
      {{.pattern = "76a"}, "号码模式中有无法识别的字符“a”，当前输入：“76a”"},
  };
  for (const auto& [fields, message] : cases) {
    const auto filter = DrawFilter::read(fields);
    ASSERT_FALSE(filter.ok()) << message;
    // The whole text is compared, including the field's name and the input quoted as typed, so any
    // change of wording has to be made here too.
    EXPECT_EQ(filter.error(), message);
  }
}

// A draw the codec numbers, and one with a back number no rule allows (a hand-edited file).
const std::vector<DrawRecord> kRowDraws = {
    {"2021003", Date{2021, 1, 5}, {7, 6, 2, 9, 1, 3}, 11},
    {"=21002", Date{2021, 1, 3}, {0, 0, 0, 0, 0, 0}, 15},
};

TEST(DrawRows, ShowTheNormalFormSequenceNumberAndGroupOrADash) {
  const std::vector<DrawRow> rows = draw_rows(kRowDraws);
  ASSERT_EQ(rows.size(), 2u);
  // Worked through: 762913 × 15 + 11 + 1 = 11,443,707, and (11,443,707 - 1) / 10,000 + 1 in whole
  // numbers gives group 1145.
  EXPECT_EQ(row_cells(rows[0]), (std::array<std::string, 5>{"2021003", "2021-01-05", "762913+11",
                                                            "11,443,707", "第1145组"}));
  // Back number 15 lies outside 0-14, so this draw has no sequence number and hence no group; its
  // issue, date and digits are still shown.
  EXPECT_EQ(row_cells(rows[1]),
            (std::array<std::string, 5>{"=21002", "2021-01-03", "000000+15", "—", "—"}));
  // The indices decide which rows are written and in what order, here the reverse of the list.
  const std::vector<std::size_t> both = {1, 0};
  // A cell that a spreadsheet would take for a formula is guarded as in the CSV.
  EXPECT_EQ(tab_separated_rows(rows, both),
            "'=21002\t2021-01-03\t000000+15\t—\t—\n"
            "2021003\t2021-01-05\t762913+11\t11,443,707\t第1145组\n");
  EXPECT_EQ(listing_count_line(12345, 2), "共12,345期，显示2期");
}

TEST(DrawListingCsv, HoldsAChineseHeaderAndPlainNumbers) {
  const std::vector<DrawRow> rows = draw_rows(kRowDraws);
  const std::vector<std::size_t> both = {0, 1};
  const std::string csv = draw_listing_csv(rows, both);
  // The byte order mark marks the text as UTF-8 for spreadsheets. Unlike the copied rows, the
  // numbers carry no thousands separators or group wording, and a missing value is an empty cell,
  // not a dash.
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF期号,开奖日期,开奖号码,序列号,万位队伍\r\n"
            "2021003,2021-01-05,762913+11,11443707,1145\r\n"
            "'=21002,2021-01-03,000000+15,,\r\n");
}

// What the program writes of its draws, the CSV export and the copied rows, imports back as the
// same draws, across both rule eras.
TEST(DrawListingCsv, TheCsvAndTheCopiedRowsImportBackAsTheSameDraws) {
  // Sorted before writing, so that the comparison below can expect the imported draws in this same
  // order.
  const std::vector<DrawRecord> draws = newest_first_copy(test::real_draws_2019_2021());
  const std::vector<DrawRow> rows = draw_rows(draws);
  std::vector<std::size_t> all(rows.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  // The two texts differ in separator and number format, and only the CSV has a header line;
  // read_draw_file gets no hint which one it is given.
  const struct {
    const char* name;
    std::string text;
  } written[] = {{"csv", draw_listing_csv(rows, all)},
                 {"copied_rows", tab_separated_rows(rows, all)}};
  for (const auto& file : written) {
    SCOPED_TRACE(file.name);
    const auto imported = read_draw_file(file.text);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->draws, draws);
    // Equal draws alone would not show a line that was passed over; the empty report proves that
    // not even the CSV's header counts as left out.
    EXPECT_TRUE(skipped_lines_report(*imported).empty());
  }
}

TEST(DrawListing, NewestFirstWhateverTheFileOrder) {
  // Exactly reversed input, so a plain copy would fail. "abc" has to return to the front although
  // its issue is no number.
  std::vector<DrawRecord> oldest_first(kDraws.rbegin(), kDraws.rend());
  EXPECT_EQ(newest_first_copy(oldest_first), kDraws);
}

}  // namespace
}  // namespace tarvelio
