// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_lock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// Tries to take a lock on a path that is prepared in a different way for each case, and checks
// that the lock is either really held or refused with a message naming the path. Each LockShape
// pairs a function that prepares the path with the refusal expected, and one parameterised test
// runs them all. The order matters: build first, then record the folder's contents, then acquire,
// so that a refusal can be shown to have changed nothing. A wait of zero keeps a contested lock
// from delaying the tests.
constexpr std::chrono::milliseconds kNoWait{0};

struct LockShape {
  const char* name;
  // A plain function pointer, so the lambdas in kShapes cannot capture; everything they need comes
  // in as arguments.
  void (*build)(const TempDir& dir, const std::string& lock);
  std::optional<const char*> refusal;  // absent: the lock is held, and keeps a second one out
  const char* posix_only = nullptr;    // why the shape exists on POSIX systems only
};

// GoogleTest finds this overload by its name and uses it to show the parameter by name instead of
// as raw bytes.
void PrintTo(const LockShape& shape, std::ostream* out) { *out << shape.name; }

// Windows lets only some users make symbolic links, and Wine none.
void make_link(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  // Marks the running test as skipped but returns from this helper only, so the test body has to
  // check for the skip itself.
  if (ec) GTEST_SKIP() << "no symbolic link can be made here: " << ec.message();
}

const LockShape kShapes[] = {
    {"Nothing", [](const TempDir&, const std::string&) {}, std::nullopt},
    {"EmptyFile", [](const TempDir&, const std::string& lock) { write_bytes(lock, ""); },
     std::nullopt},
    // Read-only access takes a lock as well as any: a file that is not the user's to write holds.
    {"ReadOnlyFile",
     [](const TempDir&, const std::string& lock) {
       write_bytes(lock, "");
       fs::permissions(lock,
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     std::nullopt},
    {"Folder", [](const TempDir&, const std::string& lock) { fs::create_directory(lock); },
     std::nullopt},
    {"DanglingLink",
     [](const TempDir& dir, const std::string& lock) { make_link(dir.file("made-by-lock"), lock); },
     "它是符号链接，不能用作锁文件"},
    {"LinkToFile",
     [](const TempDir& dir, const std::string& lock) {
       write_bytes(dir.file("target"), "someone's file\n");
       make_link(dir.file("target"), lock);
     },
     "它是符号链接，不能用作锁文件"},
    {"LinkToFolder",
     [](const TempDir& dir, const std::string& lock) {
       fs::create_directory(dir.file("target"));
       make_link(dir.file("target"), lock);
     },
     "它是符号链接，不能用作锁文件"},
    // No lock file anyone made: it is not even opened.
    {"Fifo",
     [](const TempDir&, [[maybe_unused]] const std::string& lock) {
#ifndef _WIN32
       ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
#endif
     },
     "它不是普通文件，不能用作锁文件", "a FIFO in the file system is POSIX's"},
};

class LockShapes : public ::testing::TestWithParam<LockShape> {};

TEST_P(LockShapes, HoldOrFailNamingTheLockFile) {
  const LockShape& shape = GetParam();
#ifdef _WIN32
  if (shape.posix_only) GTEST_SKIP() << shape.posix_only;
#endif
  TempDir dir;
  const std::string lock_path = dir.file("h.txt.lock");
  shape.build(dir, lock_path);
  // Without this a skip inside build would not stop the test, and the checks below would run on a
  // path that was never prepared.
  if (IsSkipped()) return;
  const auto names_before = test::names_in(dir.path());
  // True for LinkToFile alone: the other shapes leave "target" missing or make it a folder, so
  // there are no bytes to compare.
  const bool a_file_target = fs::is_regular_file(dir.file("target"));
  const std::string target_before = a_file_target ? read_bytes(dir.file("target")) : "";

  if (!shape.refusal) {
    {
      const Result<ExclusiveFileLock> lock = ExclusiveFileLock::acquire(lock_path, kNoWait);
      ASSERT_TRUE(lock) << lock.error();
      // Held for real: another descriptor cannot take it while the first lives.
      const Result<ExclusiveFileLock> second = ExclusiveFileLock::acquire(lock_path, kNoWait);
      ASSERT_FALSE(second);
      EXPECT_EQ(second.error(), "另一个程序正在写入历史数据，请稍后再试（" + lock_path + "）");
    }
    // The temporary result is destroyed at the end of this statement, so the lock is not carried
    // any further.
    EXPECT_TRUE(ExclusiveFileLock::acquire(lock_path, kNoWait)) << "let go when destroyed";
    EXPECT_TRUE(fs::exists(fs::symlink_status(lock_path))) << "the lock file stays";
    return;
  }
  const Result<ExclusiveFileLock> lock = ExclusiveFileLock::acquire(lock_path, kNoWait);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), "无法锁定" + lock_path + "：" + *shape.refusal);
  // For DanglingLink this would catch a lock file created through the link, since "made-by-lock"
  // would then appear in the folder.
  EXPECT_EQ(test::names_in(dir.path()), names_before) << "nothing made where a link leads";
  if (a_file_target) {
    EXPECT_EQ(read_bytes(dir.file("target")), target_before);
  }
}

INSTANTIATE_TEST_SUITE_P(FileLock, LockShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelio
