// SPDX-License-Identifier: GPL-3.0-or-later
// `update --from FILE`: the history filled from a local file, after which every analysis runs
// with no draw source at all.
#include "cli/cli_runner.h"
#include "history/draw_source.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// A saved copy of the draw source: oldest first, with a comment.
const std::string kSavedSource =
    "# 七星彩开奖数据\n"
    "2026003 2026-01-10 0 0 0 0 0 0 0\n"
    "2026004 2026-01-13 3 3 3 1 9 9 14\n"
    "2026005 2026-01-15 3 3 3 2 6 6 9\n"
    "2026006 2026-01-17 3 3 3 3 3 3 4\n"
    "2026007 2026-01-20 3 3 3 4 0 0 0\n";

class CliImport : public ::testing::Test {
 protected:
  // Nothing listens there: a command that tried to download would fail.
  void SetUp() override { ::setenv(kDrawSourceUrlVariable, "http://127.0.0.1:1/", 1); }
  void TearDown() override { ::unsetenv(kDrawSourceUrlVariable); }

  test::CliRun run(const std::vector<std::string>& args) {
    return test::run_cli_in(dir.path(), args);
  }

  TempDir dir;
};

TEST_F(CliImport, UpdateFromAFileThenEveryAnalysisWorksOffline) {
  write_bytes(dir.file("saved.txt"), kSavedSource);
  test::CliRun r = run({"update", "--from", dir.file("saved.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新5期数据\n");
  EXPECT_EQ(r.err.find("正在获取七星彩数据"), std::string::npos) << r.err;
  EXPECT_TRUE(read_bytes(dir.file("qxc_history_data.txt"))
                  .ends_with("2026007 2026-01-20 3 3 3 4 0 0 0\n"
                             "2026006 2026-01-17 3 3 3 3 3 3 4\n"
                             "2026005 2026-01-15 3 3 3 2 6 6 9\n"
                             "2026004 2026-01-13 3 3 3 1 9 9 14\n"
                             "2026003 2026-01-10 0 0 0 0 0 0 0\n"));

  const struct {
    std::vector<std::string> args;
    const char* report_part;
  } commands[] = {
      {{"sequence"}, "共转换5期数据"},
      {{"abs", "--round", "none"}, "共3个不同绝对值"},
      {{"predict", "--round", "none", "--condition", "1", "--max", "3"}, "共预测3注"},
      {{"groups"}, "万位队伍分析\n"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.args.front());
    r = run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.report_part), std::string::npos) << r.out;
  }
}

// A results site's export: what is skipped is told before the success line, on standard output.
TEST_F(CliImport, AnExportFileImportsAndItsSkippedLinesAreListed) {
  write_bytes(dir.file("export.csv"),
              "期号,开奖时间,开奖号码\r\n"
              "2026007,2026-01-20 21:25:00,\"3,3,3,4,0,0,0\"\r\n"
              "2026006,2026-01-17 21:25:00,\"3,3,3,3,3,3\"\r\n"
              "2026005,2026-01-15 21:25:00,\"3,3,3,2,6,6,9\"\r\n");
  const test::CliRun r = run({"update", "--from", dir.file("export.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "跳过1行无法识别的数据：第3行\n✓ 成功更新2期数据\n");
  EXPECT_TRUE(read_bytes(dir.file("qxc_history_data.txt"))
                  .ends_with("2026007 2026-01-20 3 3 3 4 0 0 0\n"
                             "2026005 2026-01-15 3 3 3 2 6 6 9\n"));
}

TEST_F(CliImport, ABadFileFailsAndKeepsTheHistoryFile) {
  write_bytes(dir.file("h.txt"), kSavedSource);
  write_bytes(dir.file("notes.txt"), "# 只有注释\n");
  for (const char* file : {"notes.txt", "missing.txt"}) {
    SCOPED_TRACE(file);
    const test::CliRun r = run({"--history", "h.txt", "update", "--from", dir.file(file)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("错误：")) << r.out;
    EXPECT_NE(r.out.find(dir.file(file)), std::string::npos) << r.out;
    EXPECT_EQ(read_bytes(dir.file("h.txt")), kSavedSource);
  }
}

}  // namespace
}  // namespace tarvelio
