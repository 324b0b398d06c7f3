// SPDX-License-Identifier: GPL-3.0-or-later
// --user-data: the history in the per-user data folder instead of the working directory.
#include "cli/cli_runner.h"
#include "history/draw_source.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::ScopedVariable;
using test::write_bytes;

// The oldest draw comes first here, yet the first test expects it as the last line of the stored
// file, so an update that merely copied this text would fail.
const std::string kSavedSource =
    "2026003 2026-01-10 0 0 0 0 0 0 0\n"
    "2026004 2026-01-13 3 3 3 1 9 9 14\n"
    "2026005 2026-01-15 3 3 3 2 6 6 9\n";

// A scratch home and data home, a working folder apart from both, and no reachable draw source.
class CliUserData : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' per-user data folder (Local AppData) cannot be pointed at a scratch "
                    "folder: the runs would use the user's own";
#endif
    // Only the home and working folders are made. The data home stays absent so that one test can
    // check that nothing creates it and another can put a plain file in its place.
    fs::create_directory(home);
    fs::create_directory(work);
    write_bytes((work / "saved.txt").string(), kSavedSource);
  }
  test::CliRun run(const std::vector<std::string>& args) { return test::run_cli_in(work, args); }

  test::TempDir scratch;
  // Members are initialised in declaration order, so `scratch` has to come before the paths built
  // from it, and the paths before the variables that take their text.
  fs::path home = scratch.path() / "home";
  fs::path data_home = scratch.path() / "data";
  fs::path folder = data_home / "tarvelio";
  fs::path work = scratch.path() / "work";
  ScopedVariable home_variable{"HOME", home.string()};
  ScopedVariable data_home_variable{"XDG_DATA_HOME", data_home.string()};
  ScopedVariable source{kDrawSourceUrlVariable, "http://127.0.0.1:1/"};
};

TEST_F(CliUserData, TheHistoryLivesInTheDataFolderAndOtherFilesStayRelativeToTheCaller) {
  test::CliRun r = run({"--user-data", "update", "--from", "saved.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "✓ 成功更新3期数据\n");
  EXPECT_TRUE(read_bytes((folder / "qxc_history_data.txt").string())
                  .ends_with("2026003 2026-01-10 0 0 0 0 0 0 0\n"));
  EXPECT_FALSE(fs::exists(work / "qxc_history_data.txt"));

  // No source is given this time, so the three draws counted can only come from what the previous
  // run stored.
  r = run({"--user-data", "sequence"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("共转换3期数据"), std::string::npos) << r.out;

  // A relative --history is a file of the data folder; an absolute one stays where it is.
  r = run({"--user-data", "--history", "mine.txt", "update", "--from", "saved.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder / "mine.txt"));
  const std::string absolute = (work / "absolute.txt").string();
  // The two options are swapped compared with the run above, so this also checks that `--history`
  // may come before `--user-data`.
  r = run({"--history", absolute, "--user-data", "update", "--from", "saved.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(absolute));
}

TEST_F(CliUserData, CopiesAHistoryLeftInTheHomeFolderOnceAndSaysSo) {
  write_bytes((home / "qxc_history_data.txt").string(), kSavedSource);
  test::CliRun r = run({"--user-data", "sequence"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("共转换3期数据"), std::string::npos) << r.out;
  // The notice has to open the error output; whatever follows it is left unchecked.
  EXPECT_TRUE(r.err.starts_with("已将主目录中的旧数据文件 " +
                                (home / "qxc_history_data.txt").string() + " 复制到 " +
                                folder.string() + "\n"))
      << r.err;

  // The first run has already put a copy in the data folder, so this one must not mention the home
  // folder again.
  r = run({"--user-data", "sequence"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("主目录"), std::string::npos) << r.err;
  // The old file is copied, not moved: its bytes must be unchanged after both runs.
  EXPECT_EQ(read_bytes((home / "qxc_history_data.txt").string()), kSavedSource);
}

TEST_F(CliUserData, WithoutTheOptionTheWorkingDirectoryHoldsTheHistory) {
  // This old history is a lure: without the option it must not trigger the copy into the data
  // folder.
  write_bytes((home / "qxc_history_data.txt").string(), kSavedSource);
  const test::CliRun r = run({"update", "--from", "saved.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work / "qxc_history_data.txt"));
  EXPECT_FALSE(fs::exists(data_home)) << "nothing is made in the data home";
}

TEST_F(CliUserData, AFolderThatCannotBeMadeEndsTheCommand) {
  // A regular file now occupies the data home's path, so no folder can be created beneath it,
  // whatever the user's permissions.
  write_bytes(data_home.string(), "");
  const test::CliRun r = run({"--user-data", "sequence"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "错误：无法创建用户数据目录 " + folder.string() + "：" + data_home.string() +
                       " 不是文件夹\n");
}

}  // namespace
}  // namespace tarvelio
