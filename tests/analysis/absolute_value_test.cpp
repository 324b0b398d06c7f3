// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/qxc_analysis_module.h"

#include "core/text_utils.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <sstream>

namespace tarvelio {
namespace {

using Stats = AbsoluteValueStats;

// Issues count down as the list goes on, which makes it newest first: entries({5, 7}) holds 5
// under 2026100 and 7 under 2026099. The date is the same throughout, so expected results depend
// on the numbers alone.
std::vector<SequenceEntry> entries(std::initializer_list<int> sequence_numbers) {
  std::vector<SequenceEntry> list;
  int issue = 2026100;
  for (int s : sequence_numbers) list.push_back({std::to_string(issue--), {2026, 1, 1}, s});
  return list;
}

// 567, 1,000, 1,500, 700 in scan order, newest pair first.
const std::vector<SequenceEntry> kFive =
    entries({1'234'567, 1'234'000, 1'235'000, 1'233'500, 1'234'200});

class AbsoluteValues : public ::testing::Test {
 protected:
  // Must be declared before the analyzer: members are built in this order, and the analyzer is
  // given the stream.
  std::ostringstream console;
  QXCAbsoluteValueAnalyzer analyzer{console};

  // Empties the stream as it reads it, so each check sees only what was printed since the last
  // one. A test that skips a call leaves that output for the next check.
  std::string take_console() {
    std::string text = console.str();
    console.str("");
    return text;
  }
};

// Five entries make four pairs. To thousands, 567, 1000 and 700 all become 1000 and 1500 becomes
// 2000, hence counts of 3 and 1. To ten-thousands, each lies below 5000 and becomes 0, counted
// four times. The console groups digits and adds "约数" only for rounded values: 1000 against 1,000.
TEST_F(AbsoluteValues, FiveEntriesUnderEachRounding) {
  EXPECT_EQ(analyzer.analyze_absolute_values(kFive),
            (Stats{{567, 1}, {1000, 1}, {1500, 1}, {700, 1}}));
  EXPECT_EQ(take_console(),
            "正在分析最近4期的绝对值...\n"
            "共分析4个绝对值\n"
            "不同的绝对值数量：4\n"
            "\n"
            "出现次数最多的10个绝对值:\n"
            "  绝对值567: 出现1次\n"
            "  绝对值1000: 出现1次\n"
            "  绝对值1500: 出现1次\n"
            "  绝对值700: 出现1次\n");

  // The empty braces leave the period out; the flags after it ask for thousands and then
  // ten-thousands.
  EXPECT_EQ(analyzer.analyze_absolute_values(kFive, {}, true), (Stats{{1000, 3}, {2000, 1}}));
  EXPECT_EQ(take_console(),
            "正在分析最近4期的绝对值（四舍五入到千位）...\n"
            "共分析4个绝对值\n"
            "不同的绝对值数量：2\n"
            "\n"
            "出现次数最多的10个绝对值:\n"
            "  绝对值1,000 (约数): 出现3次\n"
            "  绝对值2,000 (约数): 出现1次\n");

  const std::string ten_thousand_console =
      "正在分析最近4期的绝对值（四舍五入到万位）...\n"
      "共分析4个绝对值\n"
      "不同的绝对值数量：1\n"
      "\n"
      "出现次数最多的10个绝对值:\n"
      "  绝对值0 (约数·万): 出现4次\n";
  EXPECT_EQ(analyzer.analyze_absolute_values(kFive, {}, false, true), (Stats{{0, 4}}));
  EXPECT_EQ(take_console(), ten_thousand_console);
  // Ten-thousand rounding wins when both flags are set.
  EXPECT_EQ(analyzer.analyze_absolute_values(kFive, {}, true, true), (Stats{{0, 4}}));
  EXPECT_EQ(take_console(), ten_thousand_console);
}

TEST_F(AbsoluteValues, PeriodCountsTheNewestPairsAndIsCapped) {
  // A period counts pairs, not entries: 2 takes the differences among the three newest entries.
  EXPECT_EQ(analyzer.analyze_absolute_values(kFive, 2), (Stats{{567, 1}, {1000, 1}}));
  const std::string two = take_console();
  EXPECT_TRUE(two.starts_with("正在分析最近2期的绝对值...\n共分析2个绝对值\n")) << two;

  // 10 is cut to the four pairs there are, 4 matches them exactly, and 0 and -3 set no limit.
  for (std::int64_t period : {10, 4, 0, -3}) {
    EXPECT_EQ(analyzer.analyze_absolute_values(kFive, period).size(), 4u) << period;
    EXPECT_TRUE(take_console().starts_with("正在分析最近4期的绝对值...\n共分析4个绝对值\n"))
        << period;
  }
}

// Ties go to the value met first in the scan. The first list puts 300 before 200, which rules out
// ascending values; the second puts 1 before 3, which rules out descending ones.
TEST_F(AbsoluteValues, OrdersByCountThenFirstOccurrence) {
  // 300, 200, 300, 200
  EXPECT_EQ(analyzer.analyze_absolute_values(entries({1000, 1300, 1100, 1400, 1200})),
            (Stats{{300, 2}, {200, 2}}));
  // 1, 2, 2, 3, 9, 9, 9
  EXPECT_EQ(analyzer.analyze_absolute_values(entries({100, 101, 103, 105, 108, 117, 126, 135})),
            (Stats{{9, 3}, {2, 2}, {1, 1}, {3, 1}}));
}

TEST_F(AbsoluteValues, TooFewEntriesAndEqualNumbers) {
  for (const auto& list : {entries({}), entries({5})}) {
    EXPECT_TRUE(analyzer.analyze_absolute_values(list).empty());
    EXPECT_EQ(take_console(), "数据不足，至少需要2期数据\n");
  }
  // Two equal numbers are a valid pair: their difference of 0 is counted, not skipped.
  EXPECT_EQ(analyzer.analyze_absolute_values(entries({42, 42})), (Stats{{0, 1}}));
}

// The cases sit on both sides of each half: 499 goes to 0 and 500 to 1000, 4999 to 0 and 5000 to
// 10000. The pair 10 and 5009 also shows that the difference is rounded, not the numbers: rounding
// them first would give 0 and 10000, and so 10000 instead of 0.
TEST_F(AbsoluteValues, RoundsHalfUpInIntegers) {
  struct Case {
    int newer, older;
    bool thousand, ten_thousand;
    // 64 bits wide because the last case expects 2147483647 + 2147483648 = 4294967295, which a
    // 32-bit int cannot hold.
    std::int64_t expected;
  };
  for (const Case& c :
       {Case{1000, 1499, true, false, 0}, Case{1000, 1500, true, false, 1000},
        Case{2499, 1000, true, false, 1000}, Case{2500, 1000, true, false, 2000},
        Case{10, 5009, false, true, 0}, Case{10, 5010, false, true, 10000},
        Case{14'999'999, 1, false, false, 14'999'998}, Case{15'000'000, 1, false, true, 15'000'000},
        // Numbers from outside the codec must not overflow the difference.
        Case{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), false, false,
             4'294'967'295}}) {
    const auto stats = analyzer.analyze_absolute_values(entries({c.newer, c.older}), {}, c.thousand,
                                                        c.ten_thousand);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0], (AbsoluteValueCount{c.expected, 1})) << c.newer << " " << c.older;
  }
}

TEST_F(AbsoluteValues, ListsAtMostTenOfMany) {
  std::vector<SequenceEntry> list = entries({});
  // Neighbouring triangular numbers 0, 1, 3, 6 and so on differ by exactly i, so every difference
  // occurs once and the listing keeps the scan order.
  for (int i = 0; i < 13; ++i) list.push_back({"", {}, i * (i + 1) / 2});  // differences 1..12
  // The limit of ten applies to the printed list only; the result still holds all twelve values.
  EXPECT_EQ(analyzer.analyze_absolute_values(list).size(), 12u);
  const std::string text = take_console();
  EXPECT_NE(text.find("  绝对值10: 出现1次\n"), std::string::npos);
  EXPECT_EQ(text.find("  绝对值11:"), std::string::npos);
}

TEST_F(AbsoluteValues, SelectionByMinimumCount) {
  // The default minimum of 3 is inclusive: 10 and 30 stay, in their input order, and 40 with its
  // count of 2 goes.
  const Stats stats = {{10, 3}, {20, 5}, {30, 3}, {10000, 4}, {40, 2}};
  EXPECT_EQ(analyzer.get_frequent_absolute_values(stats),
            (Stats{{20, 5}, {10000, 4}, {10, 3}, {30, 3}}));
  EXPECT_EQ(take_console(),
            "\n出现次数>=3的绝对值共有4个:\n"
            "  绝对值20: 出现5次\n"
            "  绝对值10000: 出现4次\n"
            "  绝对值10: 出现3次\n"
            "  绝对值30: 出现3次\n");
  // One above the highest count, 5, so nothing is kept, yet the heading is still printed with 0.
  EXPECT_TRUE(analyzer.get_frequent_absolute_values(stats, 6).empty());
  EXPECT_EQ(take_console(), "\n出现次数>=6的绝对值共有0个:\n");
  EXPECT_TRUE(analyzer.get_frequent_absolute_values({}).empty());
  EXPECT_EQ(take_console(), "\n出现次数>=3的绝对值共有0个:\n");
}

TEST_F(AbsoluteValues, SelectionPrintsTwentyAndReturnsAll) {
  Stats stats;
  // Counts fall from 30 to 6, all above the minimum and already in order, so the result equals the
  // input. The twentieth entry has i = 19, thus value 19000 and count 11.
  for (std::int64_t i = 0; i < 25; ++i) stats.push_back({i * 1000, 30 - i});
  EXPECT_EQ(analyzer.get_frequent_absolute_values(stats), stats);
  const std::string text = take_console();
  EXPECT_TRUE(text.starts_with("\n出现次数>=3的绝对值共有25个:\n  绝对值0: 出现30次\n")) << text;
  EXPECT_TRUE(text.ends_with("  绝对值19000: 出现11次\n")) << text;  // the twentieth

  EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats, ">0"), stats);
  const std::string filtered = take_console();
  EXPECT_TRUE(filtered.starts_with("\n符合条件'>0'的绝对值共有25个:\n")) << filtered;
  EXPECT_TRUE(filtered.ends_with("  绝对值19000: 出现11次\n")) << filtered;
}

TEST_F(AbsoluteValues, SelectionByCondition) {
  const Stats stats = {{1, 5}, {2, 6}, {3, 2}, {4, 5}, {5, 1}};
  // A number without an operator means equality: the counts of 5 match and the 6 does not.
  EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats, "5"), (Stats{{1, 5}, {4, 5}}));
  EXPECT_EQ(take_console(),
            "\n符合条件'5'的绝对值共有2个:\n  绝对值1: 出现5次\n  绝对值4: 出现5次\n");
  // A space between operator and number is accepted and stays in the heading, while the spaces
  // around " <3 " below are trimmed from it.
  EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats, ">= 5"),
            (Stats{{2, 6}, {1, 5}, {4, 5}}));
  EXPECT_TRUE(take_console().starts_with("\n符合条件'>= 5'的绝对值共有3个:\n"));
  EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats, " <3 "), (Stats{{3, 2}, {5, 1}}));
  EXPECT_TRUE(take_console().starts_with("\n符合条件'<3'的绝对值共有2个:\n"));
  EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats), (Stats{{2, 6}, {1, 5}, {4, 5}}));
  EXPECT_TRUE(take_console().starts_with("\n符合条件'>=3'的绝对值共有3个:\n"));

  // Thirty digits exceed 64 bits. The limit must then act as larger than any count: the upward
  // comparisons and equality keep nothing, the downward ones keep all five. A fallback to ">=3"
  // would keep three values and fail both loops.
  const std::string huge = "123456789012345678901234567890";
  for (const char* op : {">", ">=", "="}) {
    EXPECT_TRUE(analyzer.filter_absolute_values_by_condition(stats, op + huge).empty()) << op;
  }
  for (const char* op : {"<", "<="}) {
    EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats, op + huge).size(), 5u) << op;
  }
}

// A space inside the operator or a character after the number makes the whole condition
// unreadable; "3次" is not read as 3. The default then keeps the counts 5 and 3 and drops 2, under
// the heading of the minimum-count selection.
TEST_F(AbsoluteValues, UnreadableConditionFallsBackToThree) {
  const Stats stats = {{1, 5}, {2, 2}, {3, 3}};
  for (const char* text : {"abc", "  > =3\u3000", "3次", ""}) {
    EXPECT_EQ(analyzer.filter_absolute_values_by_condition(stats, text), (Stats{{1, 5}, {3, 3}}));
    EXPECT_EQ(take_console(), "警告：无法解析条件'" + std::string(text::trim(text)) +
                                  "'，使用默认条件'>=3'\n"
                                  "\n出现次数>=3的绝对值共有2个:\n"
                                  "  绝对值1: 出现5次\n"
                                  "  绝对值3: 出现3次\n")
        << text;
  }
}

const std::string kRule60(60, '=');

// The report with its time line taken out (checked by pattern).
std::string without_time_line(const std::string& report) {
  // Static, so the pattern is compiled once. It takes in the line breaks on both sides, which are
  // put back around the placeholder.
  static const std::regex time_line(
      "\n分析时间：[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n");
  std::smatch match;
  // This text cannot equal an expected layout, so a missing time line fails the comparison and
  // shows the report in its message.
  if (!std::regex_search(report, match, time_line)) return "no time line in:\n" + report;
  return match.prefix().str() + "\n<time>\n" + match.suffix().str();
}

TEST_F(AbsoluteValues, ExportWritesTheReportLayout) {
  test::TempDir dir;
  const std::string path = dir.file("统计.txt");
  // Given out of order: the export puts 1000 first for its count of 3 and leaves the two single
  // counts as they came. The 16-digit value checks that a long number is not cut and keeps a space
  // before its count.
  const Stats stats = {{700, 1}, {1000, 3}, {1'234'567'890'123'456, 1}};
  ASSERT_TRUE(analyzer.export_analysis_result(stats, path));
  EXPECT_EQ(take_console(), "分析结果已保存到：" + path + "\n");
  EXPECT_EQ(without_time_line(test::read_bytes(path)),
            kRule60 + "\n七星彩序列号差值绝对值统计\n<time>\n" + kRule60 +
                "\n"
                "\n"
                "总共有3个不同的绝对值\n"
                "\n"
                "绝对值             出现次数      \n"
                "-------------------------\n"
                "1000            3         \n"
                "700             1         \n"
                "1234567890123456 1         \n");

  // Writes to the same path again, so the comparison also shows that the earlier report is
  // replaced, not appended to.
  ASSERT_TRUE(analyzer.export_analysis_result({}, path));
  EXPECT_EQ(without_time_line(test::read_bytes(path)),
            kRule60 + "\n七星彩序列号差值绝对值统计\n<time>\n" + kRule60 +
                "\n\n总共有0个不同的绝对值\n\n"
                "绝对值             出现次数      \n"
                "-------------------------\n");
}

TEST_F(AbsoluteValues, ExportFailureIsReported) {
  test::TempDir dir;
  // The folder "missing" does not exist and the export must not create it; the failure comes back
  // as false with a console line, not as an exception.
  const std::string path = dir.file("missing/统计.txt");
  EXPECT_FALSE(analyzer.export_analysis_result(Stats{{1, 1}}, path));
  const std::string text = take_console();
  EXPECT_TRUE(text.starts_with("导出结果失败：")) << text;
  // Longer than the bare prefix and line end, so some reason must follow the colon; its wording is
  // left open because it can differ between systems.
  EXPECT_GT(text.size(), std::string("导出结果失败：\n").size());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tarvelio
