// SPDX-License-Identifier: GPL-3.0-or-later
// The study commands' reports: the JSON reads back with the engines' figures, and
// the text shows each observed figure beside its expected value.
#include "workflow/study_reports.h"

#include "core/json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvelio {
namespace {

using nlohmann::json;

// Renders results as JSON and as text and checks both against figures that can be worked out by
// hand. The JSON is parsed back with nlohmann::json, so the writer is judged by an independent
// reader, and the text is searched for whole fragments that fix spacing, grouping and rounding.
// Odds and position statistics come from the engines, while the backtest result is filled in field
// by field and then changed step by step within one test.
TEST(JsonWriter, WritesWhatAParserReadsBack) {
  JsonWriter writer;
  writer.begin_object()
      .key("text")
      .value("引号\"、反斜杠\\、换行\n、控制\x01")
      .key("numbers")
      .begin_array()
      .value(-7)
      .value(6.666666666666667e-08)
      .value(0.1)
      .value(std::numeric_limits<double>::infinity())
      .end_array()
      .key("empty")
      .begin_object()
      .end_object()
      .key("flag")
      .value(true)
      .end_object();
  const std::string text = writer.finish();
  ASSERT_EQ(text.back(), '\n');
  const json read = json::parse(text);
  EXPECT_EQ(read["text"], "引号\"、反斜杠\\、换行\n、控制\x01");
  EXPECT_EQ(read["numbers"][0], -7);
  // Compared exactly, not approximately: the writer has to give enough digits for a double to
  // survive the round trip.
  EXPECT_EQ(read["numbers"][1].get<double>(), 6.666666666666667e-08);
  EXPECT_EQ(read["numbers"][2].get<double>(), 0.1);
  // JSON has no infinity, so the writer puts null in its place and the text stays parsable.
  EXPECT_TRUE(read["numbers"][3].is_null());
  EXPECT_TRUE(read["empty"].is_object());
  EXPECT_EQ(read["flag"], true);
}

TEST(StudyReports, OddsJsonCarriesTheExactCounts) {
  const PrizeOdds odds = prize_odds();
  const json read = json::parse(odds_json(odds));
  ASSERT_EQ(read["tiers"].size(), 6u);
  EXPECT_EQ(read["tiers"][0]["tier"], "一等奖");
  EXPECT_EQ(read["tiers"][0]["winning_tickets"], 1);
  // Six front digits of ten values and a back number of fifteen give 10^6 × 15 = 15,000,000
  // tickets, one of which wins the first tier.
  EXPECT_EQ(read["tiers"][0]["probability"].get<double>(), 1.0 / 15'000'000);
  EXPECT_EQ(read["tiers"][3]["conditions"], "5+0、4+1");
  EXPECT_EQ(read["tiers"][5]["winning_tickets"], 1'188'270);
  // 1,221,900 of 15,000,000 is 8.146%, or one ticket in 12.28, the two forms the text report shows
  // below.
  EXPECT_EQ(read["any_prize_tickets"], 1'221'900);
  // A ticket costs 2 yuan, so 0.53577 yuan returned is the 26.79% of the stake in the text report.
  EXPECT_DOUBLE_EQ(read["expected_fixed_return_yuan"].get<double>(), 0.53577);

  const std::string text = odds_report(odds);
  EXPECT_NE(text.find("一等奖     6+1全中"), std::string::npos) << text;
  EXPECT_NE(text.find("1/15,000,000"), std::string::npos);
  EXPECT_NE(text.find("中任意奖级：1,221,900注，1/12.28（8.146%）"), std::string::npos) << text;
  EXPECT_NE(text.find("固定奖金期望回报：0.54元，占投注额的26.79%"), std::string::npos) << text;
  // Which rules the odds are for.
  EXPECT_NE(text.find("\n按2020-10-13（第20100期）起的现行规则计算（前区6位各0-9，后区0-14）\n"
                      "对任意一期开奖号码"),
            std::string::npos)
      << text;
  EXPECT_EQ(read["rules_since"], "2020-10-13");
  EXPECT_EQ(read["rules_first_issue"], "20100");
}

TEST(StudyReports, BacktestReportAndJsonAgree) {
  // The fields have to be kept consistent by hand: 200 tickets at 2 yuan cost 400, the two steps
  // win 40 + 35 = 75 yuan on 8 + 7 = 15 tickets, and 75 / 400 is the return rate of 0.1875.
  BacktestResult result;
  result.steps = 2;
  result.tickets = 200;
  result.cost_yuan = 400;
  result.tiers[5] = {PrizeTier::sixth, 15, 15.84};
  for (std::size_t i = 0; i < 5; ++i) result.tiers[i].tier = kPrizeTiers[i];
  result.fixed_prize_yuan = 75;
  result.expected_fixed_prize_yuan = 107.154;
  result.return_rate = 0.1875;
  result.any_prize = 15;
  result.expected_any_prize = 16.292;
  // The 15 winning tickets lie inside 9 to 24, which matches the verdict of no significant
  // difference expected below.
  result.any_prize_range = {9, 24};
  result.per_step = {{"25001", 100, 40, 8}, {"25002", 100, 35, 7}};

  const json read = json::parse(backtest_json(result));
  EXPECT_EQ(read["steps"], 2);
  EXPECT_EQ(read["tickets"], 200);
  EXPECT_EQ(read["tiers"][5]["tier"], "六等奖");
  EXPECT_EQ(read["tiers"][5]["won"], 15);
  EXPECT_DOUBLE_EQ(read["tiers"][5]["expected"].get<double>(), 15.84);
  EXPECT_EQ(read["any_prize_range"], json::array({9, 24}));
  EXPECT_EQ(read["verdict"], "与随机选号无显著差异");
  EXPECT_EQ(read["per_step"][1]["issue"], "25002");

  const std::string text = backtest_report(result, "参数：…");
  EXPECT_NE(text.find("回测期数：2期（25001期至25002期）\n参数：…\n"), std::string::npos) << text;
  EXPECT_NE(text.find("六等奖     15          15.84\n"), std::string::npos) << text;
  EXPECT_NE(text.find("投注成本：400元（每注2元）\n"), std::string::npos) << text;
  EXPECT_NE(text.find("固定奖金：75元（随机选号期望：107.15元）\n"), std::string::npos) << text;
  EXPECT_NE(text.find("中奖注数：15注（随机选号期望：16.29注，95%范围：9-24注）"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("结论：与随机选号无显著差异"), std::string::npos);
  // The notice about today's rules must stay out until limited_by_rules is set, as it is further
  // down.
  EXPECT_EQ(text.find("现行规则下只有"), std::string::npos);
  EXPECT_EQ(read["limited_by_rules"], false);

  // More steps asked than there are draws under today's rules.
  result.steps_asked = 1000;
  result.limited_by_rules = true;
  EXPECT_EQ(json::parse(backtest_json(result))["steps_asked"], 1000);
  EXPECT_EQ(json::parse(backtest_json(result))["limited_by_rules"], true);
  EXPECT_NE(backtest_report(result, "参数：…")
                .find("回测期数：2期（25001期至25002期）\n现行规则下只有2期可作回测目标，已回测2期"
                      "（要求1,000期；旧规则（7位数字均为0-9）下的开奖只用于预测）\n"
                      "参数：…\n"),
            std::string::npos);
  // Amounts in one style whether they have a fraction or not, counts grouped, small
  // expectations with their own digits.
  result.fixed_prize_yuan = 1895;
  result.expected_fixed_prize_yuan = 2142.54;
  result.cost_yuan = 12000;
  result.tickets = 6000;
  // 6,000 tickets at 1 in 15,000,000 give 0.0004 expected wins. Two decimals would show that as
  // 0.00, so the report has to print 0.00040.
  result.tiers[0] = {PrizeTier::first, 0, 0.0004};
  const std::string grouped = backtest_report(result, "参数：…");
  for (const char* line : {"\n预测总注数：6,000注\n", "\n投注成本：12,000元（每注2元）\n",
                           "\n一等奖     0           0.00040\n",
                           "\n固定奖金：1,895元（随机选号期望：2,142.54元）\n"}) {
    EXPECT_NE(grouped.find(line), std::string::npos) << line << grouped;
  }
  EXPECT_EQ(verdict_text(BacktestVerdict::above_random), "中奖注数显著多于随机选号");
  EXPECT_EQ(verdict_text(BacktestVerdict::below_random), "中奖注数显著少于随机选号");
}

TEST(StudyReports, PositionStatsJsonHasSixPositionsOfTenDigits) {
  std::vector<DrawRecord> draws(3);
  draws[0] = {"3", {2026, 1, 3}, {7, 6, 2, 9, 1, 3}, 11};
  draws[1] = {"2", {2026, 1, 2}, {7, 0, 0, 0, 0, 0}, 0};
  draws[2] = {"1", {2026, 1, 1}, {1, 1, 1, 1, 1, 1}, 11};
  // Draws go in newest first, since gaps are counted from the front of the list. A limit of 0
  // takes the whole history.
  const PositionStats stats = position_stats(draws, 0);
  const json read = json::parse(position_stats_json(stats));
  EXPECT_EQ(read["draws"], 3);
  ASSERT_EQ(read["front"].size(), 6u);
  ASSERT_EQ(read["front"][0].size(), 10u);
  ASSERT_EQ(read["back"].size(), 15u);
  EXPECT_EQ(read["front"][0][7]["digit"], 7);
  EXPECT_EQ(read["front"][0][7]["count"], 2);
  EXPECT_EQ(read["front"][0][7]["gap"], 0);
  // Digit 1 stands first only in the oldest of the three draws, so two newer draws have missed it.
  // Digit 7 is in the newest and has gap 0.
  EXPECT_EQ(read["front"][0][1]["gap"], 2);
  EXPECT_EQ(read["front"][0][5]["gap"], 3);  // never seen
  // A digit misses one draw with chance 0.9, so three misses in a row have 0.9^3 = 0.729. The
  // expected count is 3 × 1/10 = 0.3.
  EXPECT_DOUBLE_EQ(read["front"][0][5]["gap_chance"].get<double>(), 0.729);
  EXPECT_DOUBLE_EQ(read["front"][0][5]["expected"].get<double>(), 0.3);
  EXPECT_EQ(read["back"][11]["count"], 2);
  // The sum covers the six front digits only: 7 + 6 + 2 + 9 + 1 + 3 = 28, without the back number
  // 11.
  EXPECT_EQ(read["sum_span"]["latest"][0]["sum"], 28);

  const std::string text = position_stats_report(stats);
  EXPECT_NE(text.find("前区第1位："), std::string::npos);
  EXPECT_NE(text.find("7     2         0.30      0         100.00%"), std::string::npos) << text;
  EXPECT_EQ(read["earlier_rule_draws"], 0);
  EXPECT_EQ(text.find("旧规则"), std::string::npos);  // all drawn under today's rules
}

TEST(StudyReports, PositionStatsSayHowManyDrawsFollowTheEarlierRules) {
  std::vector<DrawRecord> draws(3);
  // This draw falls on the very day today's rules begin and already counts under them, which
  // leaves the two older draws for the earlier rules.
  draws[0] = {"20100", {2020, 10, 13}, {7, 6, 2, 9, 1, 3}, 11};
  draws[1] = {"20099", {2020, 10, 11}, {7, 0, 0, 0, 0, 0}, 0};
  draws[2] = {"20098", {2020, 10, 9}, {1, 1, 1, 1, 1, 1}, 9};
  const PositionStats stats = position_stats(draws, 0);
  const json read = json::parse(position_stats_json(stats));
  EXPECT_EQ(read["earlier_rule_draws"], 2);
  // Each draw adds its own chance: 1/10 for each of the two older draws and 1/15 for the newest.
  EXPECT_DOUBLE_EQ(read["back"][0]["expected"].get<double>(), 0.2 + 1.0 / 15);
  // The older draws could not have produced 12, so missing it there was certain and adds a factor
  // of 1. Only the newest draw counts, which gives 14/15 although the gap is 3.
  EXPECT_DOUBLE_EQ(read["back"][12]["gap_chance"].get<double>(), 14.0 / 15);
  EXPECT_TRUE(read["back"][12]["count_chance"].is_number());

  const std::string text = position_stats_report(stats);
  // Right below the title, before the tables.
  EXPECT_NE(
      text.find("号码位置统计（最近3期）\n" + std::string(60, '=') +
                "\n其中2期为旧规则（7位数字均为0-9），后区期望次数与遗漏概率按每期的规则计算："
                "旧规则下0-9每期1/10、10-14不会开出，2020-10-13（第20100期）起的现行规则下"
                "每个号码1/15\n\n前区第1位："),
      std::string::npos)
      << text;
  // 12: expected 1/15 (only the newest draw could have it), missed once at 14/15.
  EXPECT_NE(text.find("\n12    0         0.07      3         93.33%\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvelio
