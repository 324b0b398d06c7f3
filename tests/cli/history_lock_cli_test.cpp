// SPDX-License-Identifier: GPL-3.0-or-later
// Updates at once take turns under the history's lock whatever is found where the lock file goes,
// or stop without writing; and a link that another user planted in a shared folder is not
// followed. The shapes left by another user need Linux's owners and modes and setpriv, and the
// planted link a folder's sticky bit: elsewhere those skip.
#include "cli/cli_runner.h"
#include "history/draw_source.h"
#include "history/history_file.h"
#include "support/links.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#ifdef __linux__
#include <unistd.h>
#endif

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

constexpr int kProcesses = 4;
// Enough to catch a lock that holds nothing nearly every time; a longer run is
// `--gtest_repeat=10` (100 rounds).
constexpr int kRounds = 10;

// `count` draws of `year`, one a day from 1 January, issues YYNNN.
std::string draws_of(int year, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d%03d %d-%02d-%02d 1 2 3 4 5 6 7\n", year % 100, i + 1,
                  year, i / 28 + 1, i % 28 + 1);
    text += line;
  }
  return text;
}

std::set<std::string> issues_in(const std::string& text) {
  std::set<std::string> issues;
  const auto draws = parse_history_text(text);
  EXPECT_TRUE(draws) << draws.error();
  if (draws) {
    for (const DrawRecord& draw : *draws) issues.insert(draw.issue);
  }
  return issues;
}

struct LockShape {
  const char* name;
  // Puts something where the lock file goes ("h.txt.lock" in `dir`).
  void (*build)(const TempDir& dir);
  bool as_other_user;   // the updates run as another user than the lock file's owner
  const char* refusal;  // why no update can lock, after "无法锁定<lock file>："; null: all can
  bool link = false;    // a symbolic link, which not every system can make
};

void make_lock_file(const TempDir& dir, fs::perms mode) {
  write_bytes(dir.file("h.txt.lock"), "");
  fs::permissions(dir.file("h.txt.lock"), mode);
}

void PrintTo(const LockShape& shape, std::ostream* out) { *out << shape.name; }

const LockShape kShapes[] = {
    {"NoLockFileYet", [](const TempDir&) {}, false, nullptr},
    {"Folder", [](const TempDir& dir) { fs::create_directory(dir.file("h.txt.lock")); }, false,
     nullptr},
    {"DanglingLink",
     [](const TempDir& dir) { test::make_symlink(dir.file("elsewhere"), dir.file("h.txt.lock")); },
     false, "它是符号链接，不能用作锁文件", true},
    {"LinkToAFile",
     [](const TempDir& dir) {
       write_bytes(dir.file("elsewhere"), "not a lock\n");
       test::make_symlink(dir.file("elsewhere"), dir.file("h.txt.lock"));
     },
     false, "它是符号链接，不能用作锁文件", true},
    // Left by root, say: the updates can read it but not write it.
    {"AnotherUsersReadOnlyFile",
     [](const TempDir& dir) {
       make_lock_file(dir, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
     },
     true, nullptr},
    {"AnotherUsersPrivateFile",
     [](const TempDir& dir) {
       make_lock_file(dir, fs::perms::owner_read | fs::perms::owner_write);
     },
     true, "Permission denied"},
};

class CliLockShape : public ::testing::TestWithParam<LockShape> {
 protected:
  void SetUp() override {
    if (const std::string why = test::why_no_symlinks(); GetParam().link && !why.empty()) {
      GTEST_SKIP() << why;
    }
    if (GetParam().as_other_user) {
#ifdef __linux__
      if (const std::string why = test::why_no_other_user(); !why.empty()) GTEST_SKIP() << why;
#else
      GTEST_SKIP() << "a lock file of another user, whose owner and mode are Linux's";
#endif
    }
  }
};

TEST_P(CliLockShape, EveryDrawIsKeptOrItsUpdateFailed) {
  const LockShape& shape = GetParam();
  const std::string held = draws_of(2020, 40);
  std::array<std::string, kProcesses> inputs;
  for (int p = 0; p < kProcesses; ++p) inputs[p] = draws_of(2021 + p, 40);

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    write_bytes(dir.file("h.txt"), held);
    for (int p = 0; p < kProcesses; ++p) {
      write_bytes(dir.file("q" + std::to_string(p) + ".txt"), inputs[p]);
    }
#ifdef __linux__
    if (shape.as_other_user) {
      for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        ASSERT_EQ(::chown(entry.path().c_str(), test::kOtherUser, test::kOtherUser), 0);
      }
      ASSERT_EQ(::chown(dir.path().c_str(), test::kOtherUser, test::kOtherUser), 0);
    }
#endif
    shape.build(dir);
    const bool elsewhere_existed = fs::exists(dir.file("elsewhere"));
    const std::string elsewhere_before = read_bytes(dir.file("elsewhere"));
    std::array<std::optional<test::ChildProgram>, kProcesses> updates;
    for (int p = 0; p < kProcesses; ++p) {
      updates[p].emplace(TARVELIO_CLI_PATH,
                         std::vector<std::string>{"--history", "h.txt", "update", "--from",
                                                  "q" + std::to_string(p) + ".txt"});
#ifdef __linux__
      if (shape.as_other_user) updates[p]->as_other_user();
#endif
      updates[p]->in(dir.path()).output_merged().start();
    }
    std::array<test::CliRun, kProcesses> ran;
    for (int p = 0; p < kProcesses; ++p) ran[p] = updates[p]->finish();

    const std::set<std::string> kept = issues_in(read_bytes(dir.file("h.txt")));
    const std::string lock_path = (fs::canonical(dir.path()) / "h.txt.lock").string();
    for (int p = 0; p < kProcesses; ++p) {
      SCOPED_TRACE("update " + std::to_string(p));
      const std::string& out = ran[p].out;
      const std::set<std::string> mine = issues_in(inputs[p]);
      const bool all_kept = std::ranges::includes(kept, mine);
      EXPECT_TRUE(all_kept || ran[p].status != 0) << "draws lost, yet the update said: " << out;
      if (!shape.refusal) {
        EXPECT_EQ(ran[p].status, 0) << out;
      } else {
        EXPECT_EQ(ran[p].status, 1) << out;
        EXPECT_EQ(out, "错误：保存数据失败：无法锁定" + lock_path + "：" + shape.refusal + "\n");
      }
    }
    if (!shape.refusal) {
      EXPECT_EQ(kept.size(), static_cast<std::size_t>(40 * (kProcesses + 1)));
    } else {
      EXPECT_EQ(read_bytes(dir.file("h.txt")), held) << "nothing written";
      EXPECT_EQ(fs::exists(dir.file("elsewhere")), elsewhere_existed) << "nothing made by a link";
      EXPECT_EQ(read_bytes(dir.file("elsewhere")), elsewhere_before);
    }
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(CliImportTogether, CliLockShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user plants the history's name in a shared folder such as /tmp, leading to a file of
// the user who then runs an update there.
TEST(CliPlantedHistoryLink, IsNotFollowedAndNothingIsWritten) {
#ifndef __linux__
  GTEST_SKIP() << "a link of another user in a sticky shared folder, Linux's protected_symlinks";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const test::ScopedVariable source{kDrawSourceUrlVariable, "http://127.0.0.1:1/"};
  TempDir dir;
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  write_bytes(dir.file("bashrc"), "export PATH\n");
  write_bytes(dir.file("q.txt"), draws_of(2021, 3));
  const fs::path planted = shared / kHistoryFileName;
  fs::create_symlink(dir.file("bashrc"), planted);
  ASSERT_EQ(::lchown(planted.c_str(), test::kOtherUser, test::kOtherUser), 0);

  const test::CliRun r = test::run_cli_in(shared, {"update", "--from", dir.file("q.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "错误：保存数据失败：拒绝跟随符号链接" + std::string(kHistoryFileName) +
                       "：它属于其他用户，且位于所有人都可写入的共享文件夹中\n");
  EXPECT_EQ(read_bytes(dir.file("bashrc")), "export PATH\n");
  EXPECT_EQ(test::names_in(dir.path()), (std::set<std::string>{"bashrc", "q.txt", "shared"}));
  EXPECT_EQ(test::names_in(shared), std::set<std::string>{kHistoryFileName});
#endif
}

}  // namespace
}  // namespace tarvelio
