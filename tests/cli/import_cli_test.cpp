// SPDX-License-Identifier: GPL-3.0-or-later
// `update --from FILE`: the history filled from a local file, after which every analysis runs
// with no draw source at all.
#include "cli/cli_runner.h"
#include "history/draw_source.h"
#include "history/history_file.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef __linux__
#include <unistd.h>
#endif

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
  // The command runs with the temporary folder as its working directory, which is why the default
  // history file and relative names are found under `dir`.
  test::CliRun run(const std::vector<std::string>& args) {
    return test::run_cli_in(dir.path(), args);
  }

  TempDir dir;
  // Nothing listens there: a command that tried to download would fail.
  test::ScopedVariable source{kDrawSourceUrlVariable, "http://127.0.0.1:1/"};
};

TEST_F(CliImport, UpdateFromAFileThenEveryAnalysisWorksOffline) {
  write_bytes(dir.file("saved.txt"), kSavedSource);
  test::CliRun r = run({"update", "--from", dir.file("saved.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新5期数据\n");
  EXPECT_EQ(r.err.find("正在获取七星彩数据"), std::string::npos) << r.err;
  EXPECT_TRUE(test::read_text(dir.file("qxc_history_data.txt"))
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
  EXPECT_TRUE(test::read_text(dir.file("qxc_history_data.txt"))
                  .ends_with("2026007 2026-01-20 3 3 3 4 0 0 0\n"
                             "2026005 2026-01-15 3 3 3 2 6 6 9\n"));
}

// Two kinds of failure are covered: a file that can be read but has no draws, and one that does
// not exist. Both end with status 1 and an error on standard output that names the file.
TEST_F(CliImport, ABadFileFailsAndKeepsTheHistoryFile) {
  write_bytes(dir.file("h.txt"), kSavedSource);
  write_bytes(dir.file("notes.txt"), "# 只有注释\n");
  for (const char* file : {"notes.txt", "missing.txt"}) {
    SCOPED_TRACE(file);
    const test::CliRun r = run({"--history", "h.txt", "update", "--from", dir.file(file)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("错误：")) << r.out;
    EXPECT_NE(r.out.find(dir.file(file)), std::string::npos) << r.out;
    // The history was put there oldest first and with its own comment. A save would reorder it and
    // write another header, so equal bytes show that it was not rewritten at all.
    EXPECT_EQ(read_bytes(dir.file("h.txt")), kSavedSource);
  }
}

// A later, shorter file adds to the history; only --replace makes it the whole history, and
// --replace means nothing without a file.
TEST_F(CliImport, ImportsMergeUnlessReplaceIsAsked) {
  write_bytes(dir.file("saved.txt"), kSavedSource);
  write_bytes(dir.file("one.txt"), "2026008 2026-01-22 1 2 3 4 5 6 7\n");
  ASSERT_EQ(run({"update", "--from", dir.file("saved.txt")}).status, 0);

  test::CliRun r = run({"update", "--from", dir.file("one.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新1期数据\n已与本地历史合并：新增1期，保留本地独有的5期，更正0期\n");
  EXPECT_NE(read_bytes(dir.file("qxc_history_data.txt")).find("2026003 2026-01-10"),
            std::string::npos);
  // The same file again adds nothing, and says so.
  r = run({"update", "--from", dir.file("one.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新1期数据\n已与本地历史合并：新增0期，保留本地独有的5期，更正0期\n");

  r = run({"update", "--replace"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("选项 --replace 须与 --from 一起使用"), std::string::npos) << r.err;

  r = run({"update", "--from", dir.file("one.txt"), "--replace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新1期数据\n");
  EXPECT_TRUE(test::read_text(dir.file("qxc_history_data.txt"))
                  .ends_with("数据\n# 格式：期号 日期 前1 前2 前3 前4 前5 前6 后区\n"
                             "2026008 2026-01-22 1 2 3 4 5 6 7\n"));
}

// A file that is not a history, such as notes or a copy of /etc/passwd given as --history, is
// named as the caller gave it and left as it was; nothing is imported.
TEST_F(CliImport, AFileThatIsNotAHistoryIsNeverWritten) {
  write_bytes(dir.file("one.txt"), "2026008 2026-01-22 1 2 3 4 5 6 7\n");
  write_bytes(dir.file("notes.txt"), "周二、周五、周日开奖\n\n记得买 7 注\n");
  std::filesystem::copy_file("/etc/passwd", dir.file("passwd"));
  for (const char* file : {"notes.txt", "passwd"}) {
    SCOPED_TRACE(file);
    const std::string before = read_bytes(dir.file(file));
    ASSERT_FALSE(before.empty());
    const test::CliRun r = run({"--history", file, "update", "--from", dir.file("one.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("错误：") + file + "不是开奖历史文件，未写入\n");
    EXPECT_EQ(read_bytes(dir.file(file)), before);
  }
  for (const std::string& name : test::names_in(dir.path())) {
    EXPECT_FALSE(name.ends_with(".bak")) << name;
  }
}

// A history its user may not read, updated three times as that user: each update fails and
// says why, and the file stays whole, with no backup made. The super-user reads any file, so
// root runs the program as another user. Unreadable by mode and owner: Linux's file modes.
TEST_F(CliImport, AHistoryThatCannotBeReadIsNeverReplaced) {
#ifndef __linux__
  GTEST_SKIP() << "a file made unreadable by its mode, for a user switched to with setpriv";
#else
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    if (const std::string why = test::why_no_other_user(); !why.empty()) GTEST_SKIP() << why;
  }
  write_bytes(dir.file("h.txt"), kSavedSource);
  std::filesystem::permissions(dir.file("h.txt"), std::filesystem::perms::none);
  if (as_root) {
    for (const std::string& path : {dir.path().string(), dir.file("h.txt")}) {
      ASSERT_EQ(::chown(path.c_str(), test::kOtherUser, test::kOtherUser), 0) << path;
    }
  }
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const std::string in = "in" + std::to_string(round) + ".txt";
    write_bytes(dir.file(in), std::to_string(2026010 + round) + " 2026-01-2" +
                                  std::to_string(round) + " 1 2 3 4 5 6 7\n");
    test::ChildProgram update = test::cli_program({"--history", "h.txt", "update", "--from", in});
    if (as_root) update.as_other_user();
    const test::CliRun r = update.in(dir.path()).run();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "错误：本地历史数据文件无法读取（Permission denied），未写入：h.txt\n");
  }
  EXPECT_EQ(std::filesystem::status(dir.file("h.txt")).permissions(), std::filesystem::perms::none);
  std::filesystem::permissions(dir.file("h.txt"), std::filesystem::perms::owner_read);
  EXPECT_EQ(read_bytes(dir.file("h.txt")), kSavedSource);
  for (const std::string& name : test::names_in(dir.path())) {
    EXPECT_FALSE(name.ends_with(".bak")) << name;
  }
#endif
}

// Two imports at once, as two programs: each reads, merges and writes the history under the
// lock, so neither overwrites the other's draws.
TEST(CliImportTogether, TwoImportsAtOnceKeepBothSetsOfDraws) {
  TempDir dir;
  const auto lines = [](int year, int first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += std::to_string(year % 100 * 1000 + first + i) + " " + std::to_string(year) + "-" +
              (i / 28 < 9 ? "0" : "") + std::to_string(i / 28 + 1) + "-" + (i % 28 < 9 ? "0" : "") +
              std::to_string(i % 28 + 1) + " 1 2 3 4 5 6 7\n";
    }
    return text;
  };
  const std::string held = lines(2024, 1, 100);
  write_bytes(dir.file("older.txt"), lines(2025, 1, 100));
  write_bytes(dir.file("newer.txt"), lines(2026, 1, 100));
  for (int pair = 0; pair < 50; ++pair) {
    SCOPED_TRACE(pair);
    write_bytes(dir.file("h.txt"), held);
    test::ChildProgram a =
        test::cli_program({"--history", "h.txt", "update", "--from", "older.txt"});
    test::ChildProgram b =
        test::cli_program({"--history", "h.txt", "update", "--from", "newer.txt"});
    a.in(dir.path()).output_merged().start();
    b.in(dir.path()).output_merged().start();
    const test::CliRun ran_a = a.finish();
    const test::CliRun ran_b = b.finish();
    ASSERT_EQ(ran_a.status, 0) << ran_a.out;
    ASSERT_EQ(ran_b.status, 0) << ran_b.out;
    const auto saved = parse_history_text(read_bytes(dir.file("h.txt")));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_EQ(saved->size(), 300u);
    EXPECT_EQ(saved->front().issue, "26100");
    EXPECT_EQ(saved->back().issue, "24001");
  }
}

}  // namespace
}  // namespace tarvelio
