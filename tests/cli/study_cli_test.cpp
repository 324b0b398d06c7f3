// SPDX-License-Identifier: GPL-3.0-or-later
// The study commands in-process: text by default, one JSON object with --json, the window's
// parameter rules, and the figures of the engines underneath.
#include "analysis/backtest.h"
#include "cli/cli_runner.h"
#include "cli/study_commands.h"
#include "history/history_file.h"
#include "support/random_draws.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvelio {
namespace {

using nlohmann::json;

// `draws` as the history file of `dir`, written as the program writes it.
void write_history(const test::TempDir& dir, const std::vector<DrawRecord>& draws) {
  // An ASSERT that fails here returns from this helper alone and the calling test goes on; it does
  // keep the text from being read when formatting failed.
  const auto text = format_history_text(draws);
  ASSERT_TRUE(text.ok()) << text.error();
  test::write_bytes(dir.file(kHistoryFileName), *text);
}

// The fixture holds the same 400 draws twice: in `draws`, for calling an engine directly, and in
// the history file the commands read. The two must agree, so a test that changes `draws` has to
// call write_history again before it runs a command. The draws are newest first, which makes an
// index the age of a draw, and the newest issue is 26000.
class StudyCli : public ::testing::Test {
 protected:
  void SetUp() override {
    draws = test::uniform_random_draws(400, 99, 26000);
    write_history(dir, draws);
  }
  test::CliRun run(const std::vector<std::string>& args) {
    return test::run_cli_in(dir.path(), args);
  }

  test::TempDir dir;
  std::vector<DrawRecord> draws;
};

TEST_F(StudyCli, OddsNeedNoHistory) {
  test::TempDir empty;
  const auto text = test::run_cli_in(empty.path(), {"odds"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("七星彩中奖概率（精确计算）"), std::string::npos);
  const auto data = test::run_cli_in(empty.path(), {"odds", "--json"});
  EXPECT_EQ(data.status, 0);
  const json read = json::parse(data.out);
  EXPECT_EQ(read["tiers"].size(), 6u);
  // Out of 15,000,000 tickets, the 1,000,000 with the right back number win whatever their front
  // digits. Of the fronts, 15,850 have three or more digits right, and with each of the 14 wrong
  // back numbers they win too: 14 × 15,850 = 221,900.
  EXPECT_EQ(read["any_prize_tickets"], 1'221'900);
}

TEST_F(StudyCli, BacktestJsonEqualsTheEngineOnTheHistoryFile) {
  const auto data = run({"backtest", "--steps", "30", "--round", "none", "--condition", ">=1",
                         "--max", "20", "--period", "100", "--json"});
  ASSERT_EQ(data.status, 0) << data.err;
  const json read = json::parse(data.out);

  // Each option of the command line above has its counterpart here. What neither side sets, such
  // as the seed, rests on the defaults, so the command's and the engine's must be the same for the
  // results to match.
  BacktestParameters parameters;
  parameters.steps = 30;
  parameters.rounding = Rounding::none;
  parameters.condition = ">=1";
  parameters.max_predictions = 20;
  parameters.period = 100;
  const BacktestResult expected = run_backtest(draws, parameters);
  EXPECT_EQ(read["steps"], 30);
  EXPECT_EQ(read["tickets"], expected.tickets);
  // Keeps the comparison from passing on a run that bought no tickets, where the figures would be
  // zero on both sides.
  EXPECT_GT(expected.tickets, 0);
  EXPECT_EQ(read["any_prize"], expected.any_prize);
  // A ticket costs 2 yuan.
  EXPECT_EQ(read["cost_yuan"], 2 * expected.tickets);
  EXPECT_EQ(read["any_prize_range"][0], expected.any_prize_range.first);
  ASSERT_EQ(read["tiers"].size(), 6u);
  // The tiers count from 0, so index 5 is the sixth and last.
  EXPECT_EQ(read["tiers"][5]["won"], expected.tiers[5].won);
}

TEST_F(StudyCli, BacktestTextNamesItsParametersAndVerdict) {
  // Just the steps and the seed are given, so the parameter line also pins the defaults: the whole
  // history, >=8, rounding at 万位 and at most 100 predictions. Ten steps back from 26000 start at
  // 25991.
  const auto text = run({"backtest", "--steps", "10", "--seed", "7"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("回测期数：10期（25991期至26000期）\n参数：分析期数：全部 | "
                          "筛选条件：>=8 | 四舍五入：万位 | 最大预测：100 | 随机种子：7\n"),
            std::string::npos)
      << text.out;
  // The heading of the verdict is enough here; its wording depends on the figures of the run.
  EXPECT_NE(text.out.find("结论："), std::string::npos);
  // The same seed gives the same run.
  EXPECT_EQ(run({"backtest", "--steps", "10", "--seed", "7"}).out, text.out);
}

TEST_F(StudyCli, FailuresAndMissingHistory) {
  // A bad number for --max is reported by the command itself, on standard output with status 1,
  // while an unknown word for --round is a usage error with status 2.
  const auto bad_max = run({"backtest", "--max", "abc"});
  EXPECT_EQ(bad_max.status, 1);
  EXPECT_EQ(bad_max.out, "错误：最大预测数必须是整数，当前输入：“abc”\n");
  EXPECT_EQ(run({"backtest", "--round", "half"}).status, 2);

  // Without a history file a command that needs one says so; the others run.
  test::TempDir empty;
  // Walks the command table instead of a list of names, so a command added there is tested at
  // once. It is run with no options, so a command that needs no history must succeed with its
  // defaults.
  for (const StudyCommand& command : study_commands()) {
    const test::CliRun none = test::run_cli_in(empty.path(), {std::string(command.name)});
    if (command.needs_history) {
      EXPECT_EQ(none.status, 1) << command.name;
      EXPECT_EQ(none.out, "请先更新数据\n") << command.name;
    } else {
      EXPECT_EQ(none.status, 0) << command.name << ": " << none.err;
    }
  }
}

// On a history, every command that takes --json prints one object and nothing else.
TEST_F(StudyCli, EveryJsonCommandPrintsOneObject) {
  for (const StudyCommand& command : study_commands()) {
    if (!command.json) continue;
    const auto data = run({std::string(command.name), "--json"});
    EXPECT_EQ(data.status, 0) << command.name << ": " << data.err;
    // accept() takes the text just when the whole of it is one JSON value, so a stray message
    // before or after it fails. The check for the opening brace then rules out an array or a bare
    // value.
    EXPECT_TRUE(json::accept(data.out)) << command.name << ":\n" << data.out;
    EXPECT_TRUE(data.out.starts_with('{')) << command.name;
  }
}

TEST_F(StudyCli, StatsOverAPeriod) {
  const auto data = run({"stats", "--period", "50", "--json"});
  ASSERT_EQ(data.status, 0) << data.err;
  const json read = json::parse(data.out);
  EXPECT_EQ(read["draws"], 50);
  std::int64_t total = 0;
  // Each draw has one digit in a position, so the ten counts of a position add up to the number of
  // draws, here 50.
  for (const auto& digit : read["front"][3]) total += digit["count"].get<std::int64_t>();
  EXPECT_EQ(total, 50);
  const auto text = run({"stats"});
  EXPECT_NE(text.out.find("号码位置统计（最近400期）"), std::string::npos);
}

// With a period, a 遗漏 still counts back through the whole history: back 11 last drawn 53 draws
// ago shows 53 over the newest 30, with the chance of missing 53 draws in a row.
TEST_F(StudyCli, StatsOverAPeriodCountEachGapOverTheWholeHistory) {
  // Indexes 0 to 52 are the newest 53 draws. Any 11 among them becomes 10, which is also a valid
  // back number, and index 53 is then set to 11, so exactly 53 draws have passed without it.
  for (std::size_t age = 0; age < 53; ++age) {
    if (draws[age].back_number == 11) draws[age].back_number = 10;
  }
  draws[53].back_number = 11;
  // SetUp saved the draws before they were changed; without this the command would read the old
  // ones.
  write_history(dir, draws);
  const auto text = run({"stats", "--period", "30"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("号码位置统计（最近30期）"), std::string::npos);
  // Over 30 draws, 11 was drawn 0 times against 30 / 15 = 2.00 expected. Its gap of 53 is longer
  // than the period itself, and (14/15)^53 is 2.582%.
  EXPECT_NE(text.out.find("\n11    0         2.00      53        2.582%\n"), std::string::npos)
      << text.out;
  const auto data = run({"stats", "--period", "30", "--json"});
  ASSERT_EQ(data.status, 0) << data.err;
  const json read = json::parse(data.out);
  EXPECT_EQ(read["draws"], 30);
  EXPECT_EQ(read["back"][11]["count"], 0);
  EXPECT_EQ(read["back"][11]["gap"], 53);
  EXPECT_NEAR(read["back"][11]["gap_chance"].get<double>(), std::pow(14.0 / 15, 53), 1e-15);

  // On the real draws, back 1 over the newest 30: 57 draws since it was drawn.
  test::TempDir real;
  write_history(real, test::real_draws_2019_2021());
  const auto real_data = test::run_cli_in(real.path(), {"stats", "--period", "30", "--json"});
  ASSERT_EQ(real_data.status, 0) << real_data.err;
  EXPECT_EQ(json::parse(real_data.out)["back"][1]["gap"], 57);
}

// The real draws of 2019-2021, 250 of them under the earlier rules.
TEST(StudyCliRealDraws, StatsAndBacktestFollowTheRulesOfEachDraw) {
  test::TempDir dir;
  write_history(dir, test::real_draws_2019_2021());

  const auto stats = test::run_cli_in(dir.path(), {"stats", "--json"});
  ASSERT_EQ(stats.status, 0) << stats.err;
  const json read = json::parse(stats.out);
  EXPECT_EQ(read["earlier_rule_draws"], 250);
  // Back 3 could be drawn under both rules: 250 / 10 = 25 from the earlier draws plus 185 / 15
  // from the current ones, 37.33 in all. Back 10 exists under the current rules alone, so its
  // expected count is 185 / 15 = 12.33.
  EXPECT_NEAR(read["back"][3]["expected"].get<double>(), 25 + 185.0 / 15, 1e-9);
  EXPECT_NEAR(read["back"][10]["expected"].get<double>(), 185.0 / 15, 1e-9);
  const auto stats_text = test::run_cli_in(dir.path(), {"stats"});
  EXPECT_NE(stats_text.out.find("其中250期为旧规则（7位数字均为0-9）"), std::string::npos)
      << stats_text.out;
  EXPECT_NE(stats_text.out.find("\n0     39        37.33     "), std::string::npos)
      << stats_text.out;
  EXPECT_NE(stats_text.out.find("\n10    9         12.33     "), std::string::npos)
      << stats_text.out;

  const auto backtest = test::run_cli_in(
      dir.path(), {"backtest", "--steps", "1000", "--seed", "3", "--max", "10", "--json"});
  ASSERT_EQ(backtest.status, 0) << backtest.err;
  const json run = json::parse(backtest.out);
  // A step needs a draw under the current rules as its target, and there are 185, so the request
  // for 1000 is cut instead of refused. The JSON gives both numbers and the reason, and per_step
  // runs from the oldest target, 20100.
  EXPECT_EQ(run["steps"], 185);
  EXPECT_EQ(run["steps_asked"], 1000);
  EXPECT_EQ(run["limited_by_rules"], true);
  EXPECT_EQ(run["per_step"][0]["issue"], "20100");
  const auto backtest_text =
      test::run_cli_in(dir.path(), {"backtest", "--steps", "1000", "--seed", "3", "--max", "10"});
  EXPECT_NE(backtest_text.out.find("回测期数：185期（20100期至21151期）\n"
                                   "现行规则下只有185期可作回测目标，已回测185期（要求1,000期；"),
            std::string::npos)
      << backtest_text.out;
}

// The list of the history window, newest first, filtered as the window filters.
TEST(StudyCliRealDraws, HistoryListsTheDrawsNewestFirst) {
  test::TempDir dir;
  write_history(dir, test::real_draws_2019_2021());

  const auto all = test::run_cli_in(dir.path(), {"history", "--json"});
  ASSERT_EQ(all.status, 0) << all.err;
  const json read = json::parse(all.out);
  EXPECT_EQ(read["draws"], 435);
  EXPECT_EQ(read["shown"], 435);
  ASSERT_EQ(read["rows"].size(), 435u);
  // The sequence number counts from 1 through the tickets in order, 15 back numbers to a front:
  // 613661 × 15 + 13 + 1 = 9204929. Groups hold 10,000 numbers each, which puts this one in group
  // 921.
  EXPECT_EQ(read["rows"][0], json::parse(R"({"issue":"21151","date":"2021-12-31",
      "numbers":"613661+13","front":[6,1,3,6,6,1],"back":13,"sequence_number":9204929,
      "group":921,"earlier_rules":false})"));
  EXPECT_EQ(read["rows"][434]["issue"], "19001");
  EXPECT_EQ(read["rows"][434]["earlier_rules"], true);

  // Issues written both ways across the rule change.
  const auto range = test::run_cli_in(dir.path(), {"history", "--from", "20099", "--to", "2020101",
                                                   "--date-from", "2020-10-01", "--json"});
  ASSERT_EQ(range.status, 0) << range.err;
  const json shown = json::parse(range.out);
  // Both ends are included: 20099, 20100 and 20101. The date limit removes none of them, as 20099
  // was drawn on 2020-10-11.
  EXPECT_EQ(shown["shown"], 3);
  EXPECT_EQ(shown["rows"][0]["issue"], "20101");
  EXPECT_EQ(shown["rows"][2]["issue"], "20099");
  // The filter is echoed as it was typed, not turned into the five-digit form.
  EXPECT_EQ(shown["filter"]["issue_to"], "2020101");

  // The pattern has one place for each of the six front digits and `?` fits any digit. Of the
  // three draws in the range just 238115+0 ends its front in 5. The sequence number is worked out
  // for an earlier-rule draw in the same way: 238115 × 15 + 0 + 1 = 3,571,726.
  const auto text = test::run_cli_in(
      dir.path(), {"history", "--from", "20099", "--to", "2020101", "--pattern", "?????5"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(
      text.out.find("七星彩开奖历史\n" + std::string(60, '=') +
                    "\n共435期，显示1期\n筛选：期号：20099至2020101 | 号码模式：?????5\n\n"
                    "期号        开奖日期        开奖号码        序列号           万位队伍\n" +
                    std::string(60, '-') +
                    "\n20099     2020-10-11  238115+0    3,571,726     第358组\n\n"
                    "其中1期为旧规则（7位数字均为0-9），后区号码即第7位数字\n"),
      std::string::npos)
      << text.out;

  const auto bad = test::run_cli_in(dir.path(), {"history", "--date-to", "2021-13-01"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "错误：截止日期应写作“年-月-日”（如 2021-01-05），当前输入：“2021-13-01”\n");
  // With --json a failure is an object too, with the message under `error`, so a caller can parse
  // the output whatever the status.
  const auto bad_json = test::run_cli_in(dir.path(), {"history", "--pattern", "a", "--json"});
  EXPECT_EQ(bad_json.status, 1);
  EXPECT_EQ(json::parse(bad_json.out)["error"], "号码模式中有无法识别的字符“a”，当前输入：“a”");
}

}  // namespace
}  // namespace tarvelio
