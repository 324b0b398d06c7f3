// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/prize_evaluation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

// Checks the grading of a ticket against a draw, first as a prize table and then through the full
// text report. The table tests build a front with a chosen number of matching positions and
// compare the verdict with the expected tier, condition and amount. The report tests go through
// one helper that runs a comparison on a draw and a pasted text and captures the console output as
// well. Much of the report is compared character for character, so a change to its wording or
// blank lines shows up here.
constexpr std::array<int, 6> kDrawFront = {7, 6, 2, 9, 1, 3};
constexpr int kDrawBack = 11;

// A ticket that matches the draw 762913+11 at its first `matched` positions only.
std::array<int, 6> front_matching(int matched) {
  std::array<int, 6> front = kDrawFront;
  // Adding 1 modulo 10 changes a digit and keeps it in 0-9, the 9 becoming 0. With `matched` 4 the
  // front is 7 6 2 9 2 4; with 6 nothing changes. `matched` must lie in 0-6.
  for (std::size_t i = static_cast<std::size_t>(matched); i < front.size(); ++i) {
    front[i] = (front[i] + 1) % 10;
  }
  return front;
}

// One row of the prize table. `counted` is what the tier adds to the estimated total in yuan, and
// is 0 for the floating prizes.
struct GradeCase {
  int matched;
  bool back;
  const char* tier;  // "" for no verdict
  const char* condition;
  const char* amount;
  int counted;

  // GoogleTest finds this by argument-dependent lookup and shows a row as "5+1"; without it the
  // row would print as raw bytes.
  friend void PrintTo(const GradeCase& c, std::ostream* os) {
    *os << c.matched << '+' << (c.back ? 1 : 0);
  }
};

class Grading : public ::testing::TestWithParam<GradeCase> {};

TEST_P(Grading, FollowsThePrizeTable) {
  const GradeCase& c = GetParam();
  // 0 serves as the missed back number because the draw's is 11.
  const auto verdict =
      check_qxc_prize(front_matching(c.matched), c.back ? kDrawBack : 0, kDrawFront, kDrawBack);
  // A row without a tier expects no verdict at all, so the test ends before anything is
  // dereferenced.
  if (std::string_view(c.tier).empty()) {
    EXPECT_EQ(verdict, std::nullopt);
    return;
  }
  ASSERT_TRUE(verdict.has_value());
  EXPECT_EQ(facts(verdict->tier).name, c.tier);
  EXPECT_EQ(verdict->condition, c.condition);
  EXPECT_EQ(facts(verdict->tier).amount, c.amount);
  EXPECT_EQ(facts(verdict->tier).fixed_yuan, c.counted);
}

// The 14 rows cover each of the 7 front counts with and without the back number. The prefix
// registers them as the suite PrizeTable/Grading, apart from the plain Grading test below.
INSTANTIATE_TEST_SUITE_P(
    PrizeTable, Grading,
    ::testing::Values(GradeCase{6, true, "一等奖", "6+1全中", "浮动奖，最高500万", 0},
                      GradeCase{6, false, "二等奖", "6+0", "浮动奖", 0},
                      GradeCase{5, true, "三等奖", "5+1", "固定3000元", 3000},
                      GradeCase{5, false, "四等奖", "5+0", "固定500元", 500},
                      GradeCase{4, true, "四等奖", "4+1", "固定500元", 500},
                      GradeCase{4, false, "五等奖", "4+0", "固定30元", 30},
                      GradeCase{3, true, "五等奖", "3+1", "固定30元", 30},
                      GradeCase{3, false, "六等奖", "3+0", "固定5元", 5},
                      GradeCase{2, true, "六等奖", "2+1", "固定5元", 5},
                      GradeCase{1, true, "六等奖", "1+1", "固定5元", 5},
                      GradeCase{0, true, "六等奖", "0+1", "固定5元", 5},
                      GradeCase{2, false, "", "", "", 0}, GradeCase{1, false, "", "", "", 0},
                      GradeCase{0, false, "", "", "", 0}),
    [](const ::testing::TestParamInfo<GradeCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and requires them
      // to be unique, so the plus sign is spelled out, as in Front5Back and Front5NoBack.
      return "Front" + std::to_string(info.param.matched) + (info.param.back ? "Back" : "NoBack");
    });

TEST(Grading, MatchesByPositionOnly) {
  // Both fronts hold the same six digits, but reversed, so no position agrees.
  EXPECT_EQ(check_qxc_prize({1, 2, 3, 4, 5, 6}, 0, {6, 5, 4, 3, 2, 1}, 1), std::nullopt);
  // Positions 2, 4 and 6 match: three positions, wherever they stand.
  const auto verdict = check_qxc_prize({0, 6, 0, 9, 0, 3}, 0, kDrawFront, kDrawBack);
  ASSERT_TRUE(verdict.has_value());
  EXPECT_EQ(verdict->condition, "3+0");
}

struct Comparison {
  ComparisonOutcome outcome;
  std::string console;
};

Comparison compare(std::string_view draw, std::string_view predictions) {
  std::ostringstream console;
  Comparison c{compare_tickets(draw, predictions, console), {}};
  // Read only after the comparison has written its output to the stream.
  c.console = console.str();
  return c;
}

TEST(Comparison, WorkedReportOfTheExampleText) {
  const Comparison c = compare(" 860115+7 ", kExampleText);
  // The blanks around the draw are gone before it is echoed and measured, hence length 8.
  EXPECT_EQ(c.console, "调试：开奖号码输入 = '860115+7'\n调试：输入长度 = 8\n");
  ASSERT_EQ(c.outcome.message, std::nullopt);
  // Four of seven tickets win, 57.14%, and three fixed prizes of 5 make 15. The numbers in
  // brackets are places among all the tickets, not among the winners. 原文 appears only where the
  // source differs from the normal form, so (02) has none and (07), the same ticket written with
  // blanks, has one.
  EXPECT_EQ(c.outcome.report,
            "\n"
            "======================================================================\n"
            "七星彩预测结果比对报告\n"
            "======================================================================\n"
            "\n"
            "实际开奖号码：860115+7\n"
            "提取号码总数：7注\n"
            "中奖号码数：4注\n"
            "中奖率：57.14%\n"
            "\n"
            "======================================================================\n"
            "中奖等级统计\n"
            "======================================================================\n"
            "\n"
            "二等奖：1注\n"
            "六等奖：3注\n"
            "\n"
            "预估总奖金：15元（另有浮动奖1注，未计入）\n"
            "\n"
            "======================================================================\n"
            "中奖号码详情\n"
            "======================================================================\n"
            "\n"
            "(02) 123456+7 → 六等奖 (0+1) - 固定5元\n"
            "(03) 860115+2 → 二等奖 (6+0) - 浮动奖\n"
            "     原文：(01) 860115 + 2 (序列号:12,901,728)\n"
            "(05) 801343+7 → 六等奖 (1+1) - 固定5元\n"
            "     原文：(03) 801343 + 7 (序列号:12,020,153)\n"
            "(07) 123456+7 → 六等奖 (0+1) - 固定5元\n"
            "     原文：1 2 3 4 5 6 + 7\n"
            "\n"
            "======================================================================\n"
            "温馨提示：彩票是随机事件，请理性购彩\n");
}

TEST(Comparison, FloatingPrizesAreNamedNotCountedAndNormalFormsGetNoSourceLine) {
  const std::string report = compare("第2026001期 762913+11", kExampleText).outcome.report;
  // The digits of the issue number before the draw do not enter it. Tickets 1 and 6 win, 2 of 7 or
  // 28.57%.
  EXPECT_NE(report.find("实际开奖号码：762913+11\n提取号码总数：7注\n中奖号码数：2注\n"
                        "中奖率：28.57%\n"),
            std::string::npos);
  EXPECT_NE(report.find("\n\n一等奖：2注\n\n预估总奖金：0元（另有浮动奖2注，未计入）\n"),
            std::string::npos);
  EXPECT_NE(report.find("\n\n(01) 762913+11 → 一等奖 (6+1全中) - 浮动奖，最高500万\n"
                        "(06) 762913+11 → 一等奖 (6+1全中) - 浮动奖，最高500万\n"
                        "     原文：7 6 2 9 1 3 + 11\n\n"),
            std::string::npos);
}

TEST(Comparison, TalliesFollowTierOrderAndSumTheFixedPrizes) {
  // Listed out of tier order: 六, 三, 四 (5+0), 四 (4+1), 五.
  const std::string report =
      compare("762913+11", "000000+11\n762910+11\n762910+0\n762900+11\n762900+0").outcome.report;
  // 3000 + 2 × 500 + 30 + 5 = 4035; 5+0 and 4+1 share one tally because they are the same tier.
  EXPECT_NE(report.find("\n\n三等奖：1注\n四等奖：2注\n五等奖：1注\n六等奖：1注\n\n"
                        "预估总奖金：4035元\n"),
            std::string::npos);
}

TEST(Comparison, CompoundLinesGetTheirOwnLinesThenTheTotalsAndUnreadLinesFollow) {
  const std::string r(70, '=');
  const Comparison c =
      compare("142695+5", "14|4|2|6|9|5+5,7\n762913+15\n123456+7\n0/0/0/0/0/0+1、0\n");
  ASSERT_EQ(c.outcome.message, std::nullopt);
  // Repeated under each winner, since all four come from the same 复式 line.
  const std::string source = "     原文：14|4|2|6|9|5+5,7\n";
  EXPECT_EQ(
      c.outcome.report,
      "\n" + r + "\n七星彩预测结果比对报告\n" + r +
          "\n\n"
          "实际开奖号码：142695+5\n"
          "提取号码总数：7注\n"
          "中奖号码数：4注\n"
          "中奖率：57.14%\n\n" +
          r + "\n复式号码\n" + r +
          "\n\n"
          "第1行 14|4|2|6|9|5+5,7：4注，8元，中奖：一等奖1注、二等奖1注、三等奖1注、四等奖1注\n"
          "第4行 0|0|0|0|0|0+0,1：2注，4元，未中奖\n\n" +
          r + "\n中奖等级统计\n" + r +
          "\n\n"
          "一等奖：1注\n二等奖：1注\n三等奖：1注\n四等奖：1注\n\n"
          "预估总奖金：3500元（另有浮动奖2注，未计入）\n\n" +
          r + "\n中奖号码详情\n" + r +
          "\n\n"
          "(01) 142695+5 → 一等奖 (6+1全中) - 浮动奖，最高500万\n" +
          source + "(02) 142695+7 → 二等奖 (6+0) - 浮动奖\n" + source +
          "(03) 442695+5 → 三等奖 (5+1) - 固定3000元\n" + source +
          "(04) 442695+7 → 四等奖 (5+0) - 固定500元\n" + source + "\n" + r +
          "\n温馨提示：彩票是随机事件，请理性购彩\n"
          "\n未能识别的号码行（共1行）：\n第2行：762913+15\n");
}

// The 复式 line groups its counts and amounts as every added text does; the prescribed lines
// keep their plain numbers.
TEST(Comparison, ACompoundLineGroupsItsThousandsAndThePrescribedLinesDoNot) {
  const std::string report =
      compare("000000+0", "0123456789|0123456789|0123456789|0|0|0+0,1\n").outcome.report;
  // The last three positions match throughout, so missing k of the first three happens in 1, 27,
  // 243 and 729 ways for k = 0 to 3, each with and without the back number. 四等奖 therefore counts
  // 243 (4+1) + 27 (5+0) = 270, and 五等奖 729 + 243 = 972. The total is 27 × 3000 + 270 × 500 + 972
  // × 30 + 729 × 5 = 248805.
  for (const char* line : {
           "\n提取号码总数：2000注\n中奖号码数：2000注\n",
           "\n第1行 0123456789|0123456789|0123456789|0|0|0+0,1：2,000注，4,000元，中奖：一等奖1注、"
           "二等奖1注、三等奖27注、四等奖270注、五等奖972注、六等奖729注\n",
           "\n预估总奖金：248805元（另有浮动奖2注，未计入）\n",
       }) {
    // Only the start of the report is printed on failure, as it details 2,000 winners.
    EXPECT_NE(report.find(line), std::string::npos) << line << report.substr(0, 1200);
  }
}

TEST(Comparison, RateHasTwoDecimals) {
  // Matches the draw at the fifth position only, and 1+0 wins nothing.
  const std::string losing = "111111+0\n";
  const std::string winning = "762913+11\n";
  // Two winners in three must give 66.67, which tells rounding from cutting off.
  for (const auto& [tickets, rate] :
       std::vector<std::pair<std::string, std::string>>{{winning + losing + losing, "33.33"},
                                                        {winning + winning + losing, "66.67"},
                                                        {winning + winning + winning, "100.00"},
                                                        {losing + losing + losing, "0.00"}}) {
    const std::string report = compare("762913+11", tickets).outcome.report;
    EXPECT_NE(report.find("\n中奖率：" + rate + "%\n"), std::string::npos) << rate;
  }
}

TEST(Comparison, NoWinnersReplacesTalliesAndDetails) {
  const std::string report = compare("762913+11", "123456+0").outcome.report;
  // The pattern runs from the end of one rule to the start of the next, so nothing else may stand
  // between them.
  EXPECT_NE(report.find("======\n\n无中奖号码\n\n预估总奖金：0元\n\n很遗憾，没有中奖号码\n\n====="),
            std::string::npos);
  EXPECT_EQ(report.find("中奖号码详情"), std::string::npos);
}

TEST(Comparison, IndexesWiderThanTwoDigitsAreWrittenInFull) {
  std::string tickets;
  // Winners sit at indexes 9 and 99, which the report numbers from 1 as (10) and (100).
  for (int i = 0; i < 100; ++i) tickets += i == 9 || i == 99 ? "762913+11\n" : "111111+0\n";
  const std::string report = compare("762913+11", tickets).outcome.report;
  EXPECT_NE(report.find("\n(10) 762913+11 → 一等奖"), std::string::npos);
  EXPECT_NE(report.find("\n(100) 762913+11 → 一等奖"), std::string::npos);
}

TEST(Comparison, StopsOnAMessageBox) {
  // Both inputs are unusable, and the message concerns the draw, so the draw is judged first. The
  // console lines are written even so.
  Comparison c = compare("  762913 ", "");
  EXPECT_EQ(c.console, "调试：开奖号码输入 = '762913'\n调试：输入长度 = 6\n");
  EXPECT_EQ(c.outcome.message, (DialogMessage{MessageKind::error, "错误",
                                              "无法识别开奖号码\n"
                                              "\n"
                                              "输入内容：'762913'\n"
                                              "\n"
                                              "请确保包含6个前区数字(0-9)和1个后区数字(0-14)\n"
                                              "支持的格式：\n"
                                              "  • 762913+11\n"
                                              "  • 76291311\n"
                                              "  • 7 6 2 9 1 3 11\n"
                                              "  • 7,6,2,9,1,3+11"}));
  EXPECT_EQ(c.outcome.report, "");

  // The length counts characters: 9 here, although the text takes 25 bytes in UTF-8. The
  // predictions hold only white space, the full-width blank included, and count as empty.
  c = compare("\uFF17\uFF16\uFF12\uFF19\uFF11\uFF13+\uFF11\uFF11", " \n\u3000\n");
  EXPECT_EQ(c.console,
            "调试：开奖号码输入 = '\uFF17\uFF16\uFF12\uFF19\uFF11\uFF13+\uFF11\uFF11'\n"
            "调试：输入长度 = 9\n");
  EXPECT_EQ(c.outcome.message, (DialogMessage{MessageKind::warning, "警告", "请输入预测号码"}));

  // A draw is one ticket: neither two tickets nor a 复式 ticket is one.
  for (const char* draw : {"762913+11 123456+7", "14|4|2|6|9|5+5,7", "762913+15", "76291399"}) {
    c = compare(draw, "762913+11");
    ASSERT_TRUE(c.outcome.message) << draw;
    EXPECT_EQ(c.outcome.message->title, "错误") << draw;
  }

  // 备注 has no digits and is passed over in silence; only the line that resembles a ticket is
  // named.
  c = compare("762913+11", "762913+15\n备注\n");
  EXPECT_EQ(c.outcome.message, (DialogMessage{MessageKind::warning, "警告",
                                              "未在文本中找到有效的七星彩号码\n\n"
                                              "未能识别的号码行（共1行）：\n第1行：762913+15"}));

  // No line here resembles a ticket, so the message ends without a list of unread lines.
  c = compare("762913+11", "支持多种格式，系统会自动识别：\n\n标准格式：\n预测\n空格分隔格式：");
  EXPECT_EQ(c.outcome.message,
            (DialogMessage{MessageKind::warning, "警告", "未在文本中找到有效的七星彩号码"}));
  EXPECT_EQ(c.outcome.report, "");
}

}  // namespace
}  // namespace tarvelio
