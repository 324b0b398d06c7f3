// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/user_data_dir.h"

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::ScopedVariable;
using test::write_bytes;

// Checks where the user's data folder lies, how it is made private, and when an older history file
// in the home folder is copied into it. The first test only resolves the path from environment
// variables; the fixture then points those variables at a temporary folder, so that preparing and
// entering the data folder never touches the real home. Its tests look at the returned folder and
// note as well as the files and modes on disk. The name here is that of the file carried over.
constexpr const char* kCarried = "qxc_history_data.txt";

// Gives the mode bits as a number to compare with octal constants. The mask keeps the set-id and
// sticky bits too, so an unexpected one fails the comparison.
unsigned mode_of(const fs::path& path) {
  return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
}

#ifndef __linux__
// XDG_DATA_HOME and HOME, and the home folder's old history, are the layout of Linux's desktops.
constexpr const char* kLinuxLayout =
    "the data folder under XDG_DATA_HOME or HOME is Linux's layout";
#endif

TEST(UserDataFolder, FollowsTheBaseDirectoryRules) {
#ifndef __linux__
  GTEST_SKIP() << kLinuxLayout;
#endif
  struct Case {
    const char* data_home;  // null: unset
    const char* home;
    std::optional<std::string> folder;  // absent: a failure
  };
  // An absolute XDG_DATA_HOME wins and its path is normalised: in "/data//x/../y" the double slash
  // goes and "x/.." cancels out, leaving /data/y. Otherwise HOME is used, and it must be absolute
  // as well, so "home/u" fails just like an unset one.
  const std::vector<Case> cases{
      {"/data", "/home/u", "/data/tarvelio"},
      {"/data/", nullptr, "/data/tarvelio"},
      {"/data//x/../y", nullptr, "/data/y/tarvelio"},
      // A relative or empty XDG_DATA_HOME is ignored.
      {"data", "/home/u", "/home/u/.local/share/tarvelio"},
      {"", "/home/u", "/home/u/.local/share/tarvelio"},
      {nullptr, "/home/u/", "/home/u/.local/share/tarvelio"},
      {"data", nullptr, std::nullopt},
      {nullptr, "home/u", std::nullopt},
      {nullptr, "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Both variables are set anew on each pass and live only until its end, so no case sees the
    // values of the one before.
    const ScopedVariable data_home("XDG_DATA_HOME", c.data_home);
    const ScopedVariable home("HOME", c.home);
    const std::string described = std::string("XDG_DATA_HOME=") +
                                  (c.data_home ? c.data_home : "(unset)") +
                                  " HOME=" + (c.home ? c.home : "(unset)");
    const auto folder = user_data_folder();
    if (c.folder) {
      ASSERT_TRUE(folder.ok()) << described << folder.error();
      EXPECT_EQ(*folder, *c.folder) << described;
    } else {
      ASSERT_FALSE(folder.ok()) << described;
      EXPECT_EQ(folder.error(), "无法确定用户数据目录：环境变量 HOME 未设置或不是绝对路径");
    }
  }
}

class UserDataPreparation : public ::testing::Test {
 protected:
  // Must come first: the paths below are built from it. Members are destroyed in reverse order, so
  // the two variables go before the folder they point into.
  test::TempDir scratch;
  fs::path home = scratch.path() / "home";
  fs::path data_home = scratch.path() / "xdg" / "data";
  fs::path folder = data_home / "tarvelio";
  ScopedVariable home_variable{"HOME", home.string()};
  ScopedVariable data_home_variable{"XDG_DATA_HOME", data_home.string()};

  void SetUp() override {
#ifndef __linux__
    // A skip in SetUp keeps the test body from running, so the tests of this fixture need no check
    // of their own.
    GTEST_SKIP() << kLinuxLayout;
#endif
    // Only the home folder is made here. The data folder and its parents are left missing, so that
    // the code under test has to create them.
    fs::create_directory(home);
  }
};

TEST_F(UserDataPreparation, MakesAPrivateFolderAndCopiesTheHomeHistoryOnce) {
  write_bytes((home / kCarried).string(), "# 旧数据\n2026001 2026-01-03 5 0 8 2 7 4 9\n");

  const auto first = prepare_user_data_folder(kCarried);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->folder, folder.string());
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(data_home), 0700u) << "a parent made on the way is private too";
  EXPECT_EQ(first->note, "已将主目录中的旧数据文件 " + (home / kCarried).string() + " 复制到 " +
                             folder.string());
  EXPECT_EQ(test::read_bytes((folder / kCarried).string()),
            "# 旧数据\n2026001 2026-01-03 5 0 8 2 7 4 9\n");
  EXPECT_TRUE(fs::exists(home / kCarried)) << "the user's own file stays";

  // The folder has its history now: a later start neither copies nor says anything.
  write_bytes((home / kCarried).string(), "changed\n");
  // The home file now differs from the copy, so a second copy would show in the bytes compared
  // below.
  const auto second = prepare_user_data_folder(kCarried);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->note, std::nullopt);
  EXPECT_EQ(test::read_bytes((folder / kCarried).string()),
            "# 旧数据\n2026001 2026-01-03 5 0 8 2 7 4 9\n");
}

TEST_F(UserDataPreparation, CopiesOnlyARegularFileAndNeverWaitsOnAFifo) {
  fs::create_directories(folder);
  // An existing folder keeps the mode the user gave it.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((home / kCarried).c_str(), 0600), 0);
#endif
  // Opening a FIFO to read normally blocks until a writer comes, and none does here; code that
  // opened it that way would hang the test.
  auto prepared = prepare_user_data_folder(kCarried);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(prepared->note, std::nullopt);
  EXPECT_FALSE(fs::exists(folder / kCarried));
  // 0750 is the mode set above; a folder that is already there must not be narrowed to 0700.
  EXPECT_EQ(mode_of(folder), 0750u);

  fs::remove(home / kCarried);
  fs::create_directory(home / kCarried);
  prepared = prepare_user_data_folder(kCarried);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(prepared->note, std::nullopt);
  EXPECT_FALSE(fs::exists(folder / kCarried));
}

// The home file may be a link to a private file, and the data folder one that others can enter:
// the copy lets no one do more with it than the file the link leads to, and its owner can always
// read and write it.
TEST_F(UserDataPreparation, TheCopyGetsNoWiderModeThanTheHomeFile) {
#ifndef _WIN32
  // Fixes the process's file mode mask for this test and puts the old one back at its end. Under
  // 022 a file created with the usual 0666 comes out as 0644, wider than the 0600 source, so a
  // copy that ignored the source's mode would be noticed.
  struct Umask {
    mode_t previous = ::umask(022);
    ~Umask() { ::umask(previous); }
  } umask;
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(scratch.path() / "private");
  const fs::path real = scratch.path() / "private" / "history.txt";
  fs::create_symlink(real, home / kCarried);
  // The copy keeps the source's bits and adds read and write for the owner, which is why 0400
  // becomes 0600 while the other modes stay as they are.
  for (const auto& [source, copied] :
       {std::pair<mode_t, unsigned>{0600, 0600}, {0640, 0640}, {0400, 0600}, {0604, 0604}}) {
    SCOPED_TRACE(std::to_string(source));
    write_bytes(real.string(), "2026001 2026-01-03 5 0 8 2 7 4 9\n");
    ASSERT_EQ(::chmod(real.c_str(), source), 0);
    // A history already in the folder stops any copying, so the last pass's copy has to go first.
    fs::remove(folder / kCarried);
    const auto prepared = prepare_user_data_folder(kCarried);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    ASSERT_TRUE(prepared->note && !prepared->note->starts_with("无法")) << *prepared->note;
    EXPECT_EQ(mode_of(folder / kCarried), copied);
    EXPECT_EQ(test::read_bytes((folder / kCarried).string()), "2026001 2026-01-03 5 0 8 2 7 4 9\n");
  }
#endif
}

TEST_F(UserDataPreparation, EntersTheFolderOrSaysWhyItCannotBeMade) {
  const fs::path previous = fs::current_path();
  const auto entered = enter_user_data_folder(kCarried);
  const fs::path now = fs::current_path();
  // The working directory belongs to the whole process. It is put back before the first assertion,
  // so a failure cannot leave later tests inside a folder that the fixture deletes.
  fs::current_path(previous);
  ASSERT_TRUE(entered.ok()) << entered.error();
  EXPECT_EQ(now, folder);

  // A file where a folder must go: no folder, no fallback, no change of directory.
  write_bytes((scratch.path() / "plain").string(), "");
  // Replaces the fixture's value until the end of this test. The error is expected to name
  // "plain", the part of the path that blocks the way, besides the folder that was wanted.
  const ScopedVariable blocked_data_home("XDG_DATA_HOME",
                                         (scratch.path() / "plain" / "data").string());
  const auto blocked = enter_user_data_folder(kCarried);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "无法创建用户数据目录 " +
                                 (scratch.path() / "plain" / "data" / "tarvelio").string() + "：" +
                                 (scratch.path() / "plain").string() + " 不是文件夹");
  EXPECT_EQ(fs::current_path(), previous);
}

}  // namespace
}  // namespace tarvelio
