// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the command line on fixture histories in a temporary folder: in-process, and the built
// tarvelio-cli where the program itself is under test.
#include "cli/cli_runner.h"
#include "support/loopback_http_server.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "workflow/recording_sink.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

using Result = test::CliRun;

// Each test gets its own temporary folder. Both ways of running start there, so relative names
// such as "h.txt" in the arguments are files in `dir` and tests share no history.
class Cli : public ::testing::Test {
 protected:
  TempDir dir;

  Result run(const std::vector<std::string>& args) { return test::run_cli_in(dir.path(), args); }
  // Through the built program, where the split of its streams and its exit status are the point.
  Result run_program(const std::vector<std::string>& args) {
    return test::run_cli_program_in(dir, args);
  }

  // The name is the one the program looks for when --history is absent, so the tests that call
  // this pass no path.
  void write_history(const std::string& lines) {
    write_bytes(dir.file("qxc_history_data.txt"), "# 七星彩历史开奖数据\n" + lines);
  }

  // What the window's pane would receive for the same fixture: each logged text plus a line end.
  static std::string pane(const std::vector<std::string>& logs) {
    std::string text;
    for (const auto& line : logs) text += line + "\n";
    return text;
  }
};

// Newest first. Reading the first six digits as a number, times 15, plus the last number plus 1,
// gives 5,001,001, 5,000,000, 4,999,000, 4,998,000 and 1. The differences are then 1,001, 1,000,
// 1,000 and 4,997,999: three distinct values, one of them seen twice.
const std::string kHistory =
    "2026007 2026-01-20 3 3 3 4 0 0 0\n"
    "2026006 2026-01-17 3 3 3 3 3 3 4\n"
    "2026005 2026-01-15 3 3 3 2 6 6 9\n"
    "2026004 2026-01-13 3 3 3 1 9 9 14\n"
    "2026003 2026-01-10 0 0 0 0 0 0 0\n";

TEST_F(Cli, SequenceReportMatchesTheTask) {
  write_history(kHistory);
  const Result r = run({"sequence"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Takes the log lines of the fetcher and the engines, which are not part of the report being
  // compared.
  std::ostringstream quiet;
  const QXCDataFetcher fetcher(quiet);
  auto draws = std::make_shared<const std::vector<DrawRecord>>(
      fetcher.load_from_file(dir.file("qxc_history_data.txt")));
  test::RecordingSink sink;
  sequence_task(draws, make_engine_set(quiet), sink);
  // The whole output is compared, so a line added or lost on either side fails here.
  EXPECT_EQ(r.out, pane(sink.logs()));
  EXPECT_TRUE(r.out.starts_with("\n====="));
  EXPECT_NE(r.out.find("共转换5期数据"), std::string::npos);
}

TEST_F(Cli, ReportsGoToStdoutAndEngineLinesToStderr) {
  write_history(kHistory);
  // The period carries spaces on both sides and must still be read as 2.
  Result r = run_program({"abs", "--round", "none", "--period", " 2 "});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      r.out.starts_with("\n============================================================\n"
                        "绝对值统计分析\n"));
  EXPECT_NE(r.out.find("共2个不同绝对值"), std::string::npos);
  EXPECT_NE(r.err.find("正在分析最近2期的绝对值..."), std::string::npos);
  // Together with the line above it, this shows that the progress line goes to one stream only.
  EXPECT_EQ(r.out.find("正在分析"), std::string::npos);

  r = run({"groups"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("万位队伍分析\n"), std::string::npos);
  // The all-zero draw is the single one in the first group.
  EXPECT_NE(r.out.find("第1组 (1-10,000): 1次\n"), std::string::npos);
}

TEST_F(Cli, PredictFollowsTheEntryRules) {
  write_history(kHistory);
  // All three distinct differences pass, although one occurs twice, so a bare 1 means at least
  // once and not exactly once.
  Result r = run({"predict", "--round", "none", "--condition", "1", "--max", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(
      "\n分析期数：全部\n筛选条件：1 | 四舍五入：否\n\n找到3个符合条件的绝对值\n"))
      << r.out;
  EXPECT_NE(r.out.find("共预测"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("温馨提示：预测仅供参考，请理性购彩\n\n"));

  // A bad entry is a failed prediction with status 1, told on standard output after the period
  // line, unlike the usage errors, which end with 2.
  r = run({"predict", "--max", "abc"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("\n分析期数：全部\n预测失败：最大预测数必须是整数"));

  // Five draws have only four differences, so no count can be 99.
  r = run({"predict", "--condition", "=99"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("没有符合'=99'条件的绝对值，请调整参数\n"));
}

TEST_F(Cli, MissingHistoryEndsOnANotice) {
  Result r = run_program({"sequence"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "请先更新数据\n");
  EXPECT_EQ(r.err, "文件不存在：qxc_history_data.txt\n");
  // The same missing file gives another notice here, because predicting names the step that has to
  // come before it.
  r = run({"predict"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "请先完成第二步：序列号化\n");
}

// Status 2 stands for a command line that cannot be carried out as written: no command, an unknown
// one, a value outside the choices, or an export without its file name.
TEST_F(Cli, UsageErrorsAndHelp) {
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"frobnicate"}).status, 2);
  EXPECT_EQ(run({"abs", "--round", "sometimes"}).status, 2);
  EXPECT_EQ(run({"export", "abs"}).status, 2);
  const Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("predict"), std::string::npos);
  EXPECT_EQ(run({"predict", "--help"}).status, 0);
}

TEST_F(Cli, UpdateDownloadsAndWritesTheHistoryFile) {
  // The server sends the older draw first, while the file checked below has the newest first under
  // two heading lines.
  test::LoopbackHttpServer server({test::ScriptedResponse::ok(
      "2026001 2026-01-03 5 0 8 2 7 4 9\n2026002 2026-01-06 1 2 3 4 5 6 7\n")});
  Result r = run({"--history", "h.txt", "--source", server.url(), "update"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新2期数据\n");
  EXPECT_EQ(test::read_text(dir.file("h.txt")),
            "# 七星彩历史开奖数据\n# 格式：期号 日期 前1 前2 前3 前4 前5 前6 后区\n"
            "2026002 2026-01-06 1 2 3 4 5 6 7\n2026001 2026-01-03 5 0 8 2 7 4 9\n");

  // The environment names the source when --source is absent.
  server.set_script({test::ScriptedResponse::with_status(404)});
  {
    // Set for this block only, so the later run depends on its own --source again.
    const test::ScopedVariable source("TARVELIO_SOURCE_URL", server.url());
    r = run({"--history", "h.txt", "update"});
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "错误：数据为空：服务器返回 HTTP 状态码 404\n"
            "可用 tarvelio-cli update --from 文件 从本地文件导入\n");
  EXPECT_NE(r.err.find("获取七星彩数据失败，状态码：404"), std::string::npos);
  // The failed download must leave the history of the first update in place.
  EXPECT_NE(read_bytes(dir.file("h.txt")).find("2026002"), std::string::npos);

  // A history file that cannot be written makes a failed update.
  server.set_script({test::ScriptedResponse::ok("2026003 2026-01-08 1 2 3 4 5 6 7\n")});
  // A plain file where the path needs a folder makes "plain/h.txt" impossible to create, whatever
  // rights the test runs with.
  write_bytes(dir.file("plain"), "a file, not a folder");
  r = run({"--history", "plain/h.txt", "--source", server.url(), "update"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("错误：保存数据失败：")) << r.out;
}

TEST_F(Cli, Exports) {
  write_history(kHistory);
  Result r = run({"export", "abs", "diffs.txt", "--round", "none"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_bytes(dir.file("diffs.txt")).find("七星彩序列号差值绝对值统计\n"),
            std::string::npos);

  r = run({"export", "predictions", "picks.txt", "--round", "none", "--condition", ">=1", "--max",
           "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_bytes(dir.file("picks.txt")).find("共预测3注号码\n"), std::string::npos);
  EXPECT_NE(r.out.find("共预测3注"), std::string::npos);

  r = run({"export", "groups", "groups.xlsx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A workbook is a zip archive, and those begin with these two letters.
  EXPECT_TRUE(read_bytes(dir.file("groups.xlsx")).starts_with("PK"));

  // The folder does not exist, and the export has to fail rather than report success.
  r = run({"export", "groups", "missing/groups.xlsx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("错误："), std::string::npos);
}

}  // namespace
}  // namespace tarvelio
