// SPDX-License-Identifier: GPL-3.0-or-later
// `trend`: the 走势图 of the window on the command line, over a number of draws or dates, as
// text, JSON or the window's CSV, on the real draws of 2019-2021.
#include "cli/cli_runner.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvelio {
namespace {

using nlohmann::json;

// Runs `trend` against one history shared by the whole suite: SetUpTestSuite imports the real
// draws once and the tests then just read them. A test that needs to write a history must use a
// folder of its own, as the CSV test does, or it would change what the others see. The chart is
// checked against the `stats` and `history` commands on the same data, and by literals where the
// text itself matters.
class TrendCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the folder is made when the suite starts and removed in
    // TearDownTestSuite, not at program exit.
    dir = new test::TempDir;
    const test::CliRun filled =
        test::run_cli_in(dir->path(), {"update", "--from", TARVELIO_REAL_DRAWS_FILE, "--replace"});
    ASSERT_EQ(filled.status, 0) << filled.err;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static test::CliRun run(const std::vector<std::string>& args) {
    return test::run_cli_in(dir->path(), args);
  }

  static test::TempDir* dir;
};

test::TempDir* TrendCli::dir = nullptr;

// The 遗漏 and counts under the trend's rows are those of the position statistics, over the
// whole history and over the newest draws, and the newest row's cells are the current gaps.
TEST_F(TrendCli, JsonAgreesWithTheStatisticsOnEveryGapAndCount) {
  // An empty period means the whole history. The same options go to both commands, so they must
  // cover the same draws.
  for (const std::vector<std::string>& period :
       {std::vector<std::string>{}, {"--period", "30"}, {"--period", "100"}}) {
    SCOPED_TRACE(period.empty() ? "all" : period[1]);
    std::vector<std::string> trend_args = {"trend", "--json"};
    std::vector<std::string> stats_args = {"stats", "--json"};
    trend_args.insert(trend_args.end(), period.begin(), period.end());
    stats_args.insert(stats_args.end(), period.begin(), period.end());
    const test::CliRun trend = run(trend_args);
    const test::CliRun stats = run(stats_args);
    ASSERT_EQ(trend.status, 0) << trend.err;
    ASSERT_EQ(stats.status, 0) << stats.err;
    const json t = json::parse(trend.out);
    const json s = json::parse(stats.out);
    EXPECT_EQ(t["draws"], s["draws"]);
    EXPECT_EQ(t["earlier_rule_draws"], s["earlier_rule_draws"]);
    ASSERT_EQ(t["rows"].size(), s["draws"].get<std::size_t>());
    // Rows run from oldest to newest, so the newest draw is the last one.
    const json& newest = t["rows"].back()["gaps"];
    int compared = 0;
    // Checks one number in three places: its footer column, its entry in the statistics and its
    // cell in the newest row. Counts and gaps are integers and must be equal; expected values and
    // chances are compared with a small tolerance.
    const auto compare = [&](const json& column, const json& value, const json& gap) {
      EXPECT_EQ(column["count"]["value"], value["count"]);
      EXPECT_NEAR(column["count"]["expected"].get<double>(), value["expected"].get<double>(), 1e-9);
      EXPECT_EQ(column["current_gap"]["value"], value["gap"]);
      EXPECT_NEAR(column["current_gap"]["chance"].get<double>(), value["gap_chance"].get<double>(),
                  1e-12);
      // A null cell carries no gap to compare; the footer's current gap has been checked above in
      // any case.
      if (!gap.is_null()) {
        EXPECT_EQ(gap, value["gap"]);
      }
      ++compared;
    };
    for (std::size_t p = 0; p < 6; ++p) {
      for (std::size_t d = 0; d < 10; ++d) {
        compare(t["footer"]["front"][p][d], s["front"][p][d], newest["front"][p][d]);
      }
    }
    for (std::size_t n = 0; n < 15; ++n) {
      compare(t["footer"]["back"][n], s["back"][n], newest["back"][n]);
    }
    // 6 positions × 10 digits + 15 back numbers = 75.
    EXPECT_EQ(compared, 75);
  }
}

TEST_F(TrendCli, TheTableAsTextOverDates) {
  const test::CliRun text = run({"trend", "--from", "2021-12-21", "--to", "2021-12-31"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\n七星彩走势图（2021-12-21至2021-12-31的5期）\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("第21147期至第21151期（2021-12-21至2021-12-31），上旧下新\n"),
            std::string::npos);
  // The newest draw, 613661+13: its numbers in brackets, the others' gaps, the 10-14 of today.
  const std::size_t newest = text.out.find("\n21151  2021-12-31  ");
  ASSERT_NE(newest, std::string::npos) << text.out;
  // Cuts out the newest draw's row, from after the line end before it up to and including its own,
  // so that the brackets of other rows are not searched.
  const std::string line = text.out.substr(newest + 1, text.out.find('\n', newest + 1) - newest);
  // The first bracket in the row must be the first front digit of 613661+13.
  EXPECT_EQ(line.find("[6]"), line.find_first_of('['));
  EXPECT_NE(line.find("[13]"), std::string::npos) << line;
  for (const char* title : {"\n出现次数", "\n期望", "\n最大遗漏", "\n平均遗漏", "\n当前遗漏",
                            "\n最大连出", "\n标色规则："}) {
    EXPECT_NE(text.out.find(title), std::string::npos) << title;
  }
  // These five draws are all under the current rules, so the note on the earlier ones must not
  // appear.
  EXPECT_EQ(text.out.find("旧规则"), std::string::npos);
  EXPECT_NE(text.out.find("出现次数：75个格子中，纯随机也会有约"), std::string::npos);

  // October 2020 holds the change of rules at issue 20100, on 2020-10-13. The limits need not be
  // draw days: the first row is 10-06 and the last 10-30.
  const test::CliRun dates = run({"trend", "--from", "2020-10-01", "--to", "2020-10-31", "--json"});
  ASSERT_EQ(dates.status, 0) << dates.err;
  const json read = json::parse(dates.out);
  EXPECT_EQ(read["period"],
            json::parse(R"({"kind":"dates","from":"2020-10-01","to":"2020-10-31"})"));
  EXPECT_EQ(read["rows"].front()["date"], "2020-10-06");
  EXPECT_EQ(read["rows"].back()["date"], "2020-10-30");
  EXPECT_GT(read["earlier_rule_draws"].get<int>(), 0);
  // Before 20100 a back number 10-14 cannot be drawn: no 遗漏 there.
  EXPECT_TRUE(read["rows"].front()["gaps"]["back"][12].is_null());
  EXPECT_FALSE(read["rows"].back()["gaps"]["back"][12].is_null());
}

TEST_F(TrendCli, TheCsvImportsBackAsTheSameHistory) {
  // Exports the chart, imports it into an empty folder and compares the `history` lists of both.
  // This has to hold for the whole history and for a part of it.
  for (const std::vector<std::string>& period :
       {std::vector<std::string>{}, {"--from", "2021-01-01"}}) {
    std::vector<std::string> args = {"trend", "--csv"};
    args.insert(args.end(), period.begin(), period.end());
    const test::CliRun csv = run(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The byte-order mark comes first, which lets spreadsheet programs read the Chinese headings
    // as UTF-8. The importer has to accept it as well.
    EXPECT_TRUE(csv.out.starts_with("\xEF\xBB\xBF期号,开奖日期,开奖号码,第1位号码0,"));
    EXPECT_NE(csv.out.find(",后区号码14,前区和值,前区奇偶,前区大小,前区012路\r\n"),
              std::string::npos);
    EXPECT_NE(csv.out.find("\r\n21151,2021-12-31,613661+13,"), std::string::npos);
    // The summary rows leave the date and number columns empty. On import they must neither become
    // draws nor be reported as skipped lines.
    EXPECT_NE(csv.out.find("\r\n出现次数,,,"), std::string::npos);

    const test::TempDir restored;
    test::write_bytes(restored.file("走势图.csv"), csv.out);
    const test::CliRun imported =
        test::run_cli_in(restored.path(), {"update", "--from", "走势图.csv", "--replace"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out.find("跳过"), std::string::npos) << imported.out;
    const test::CliRun back = test::run_cli_in(restored.path(), {"history", "--csv"});
    // The restored folder holds just the exported draws, so the original list is cut at the same
    // start date before the two are compared.
    const test::CliRun original =
        run({"history", "--csv", "--date-from", period.empty() ? "" : period[1]});
    EXPECT_EQ(back.out, original.out);
  }
}

TEST_F(TrendCli, UsageErrorsAndWindowsWithoutDraws) {
  // Status 2 is for options that are wrong in themselves or together; status 1 is for a valid
  // window that holds no draws. An empty `err` means that the loop checks the status alone.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"trend", "--period", "0"}, 2, "错误：选项 --period 的值须为至少 1 的整数，不能是“0”\n"},
      {{"trend", "--period", "abc"}, 2, "错误：选项 --period 的值须为至少 1 的整数，不能是“abc”\n"},
      {{"trend", "--from", "2021-13-01"},
       2,
       "错误：选项 --from 的值须为日期，如 2021-01-05，不能是“2021-13-01”\n"},
      {{"trend", "--from", "2021-02-01", "--to", "2021-01-01"},
       2,
       "错误：选项 --to 的值不能早于 --from 的日期\n"},
      {{"trend", "--period", "30", "--to", "2021-01-01"},
       2,
       "错误：选项 --period 不能与 --to 一起使用\n"},
      {{"trend", "--csv", "--json"}, 2, "错误：选项 --csv 不能与 --json 一起使用\n"},
      {{"trend", "--from", "2022-01-01"}, 1, ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const test::CliRun bad = run(c.args);
    EXPECT_EQ(bad.status, c.status);
    if (!c.err.empty()) {
      // Compares the start of standard error, which leaves room for more text after the message.
      EXPECT_TRUE(bad.err.starts_with(c.err)) << bad.err;
    }
  }
  // In text and JSON form the message goes to standard output, and an open end is named in words:
  // 至最新 when --to is missing, 最早至 when --from is.
  EXPECT_EQ(run({"trend", "--from", "2022-01-01"}).out, "错误：2022-01-01至最新没有开奖\n");
  EXPECT_EQ(run({"trend", "--from", "2022-01-01", "--json"}).out,
            "{\"game\":\"qxc\",\"error\":\"2022-01-01至最新没有开奖\"}\n");
  // The history begins in 2019, so this window is empty. With --csv the message goes to standard
  // error and standard output stays empty, so a redirected CSV file does not receive an error as
  // data.
  const test::CliRun csv = run({"trend", "--csv", "--to", "2018-12-31"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.out, "");
  EXPECT_EQ(csv.err, "错误：最早至2018-12-31没有开奖\n");
}

}  // namespace
}  // namespace tarvelio
