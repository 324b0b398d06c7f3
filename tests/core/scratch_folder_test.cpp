// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch folders: private, gone with their owner, and what ended programs left behind is taken
// by the next one, but only what is surely abandoned and this user's. (What SIGINT and SIGTERM do
// is checked on the real program: tests/cli/workbook_scratch_cli_test.cpp.)
#include "core/scratch_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::TempDir;
using test::write_bytes;

class ScratchFolderTest : public ::testing::Test {
 protected:
  const fs::path& temporary() const { return temporary_.path(); }

 private:
  test::PrivateTmpdir temporary_;
};

TEST_F(ScratchFolderTest, IsPrivateAndGoesWithItsOwner) {
  {
    auto scratch = ScratchFolder::create("tarvelio-test-", "out.bin");
    ASSERT_TRUE(scratch.ok()) << scratch.error();
    const fs::path folder = scratch->folder();
    EXPECT_EQ(folder.parent_path(), temporary());
    EXPECT_TRUE(folder.filename().string().starts_with("tarvelio-test-"));
    EXPECT_EQ(scratch->file(), (folder / "out.bin").string());
#ifndef _WIN32
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    write_bytes(scratch->file(), "what a library wrote");

    // Moving hands the folder on; only the last owner removes it.
    ScratchFolder moved = std::move(*scratch);
    EXPECT_TRUE(fs::exists(moved.file()));
  }
  EXPECT_TRUE(names_in(temporary()).empty());
}

TEST_F(ScratchFolderTest, TakesOnlyAbandonedFoldersOfItsOwn) {
#ifdef _WIN32
  GTEST_SKIP() << "a running program's folder is held by flock, and another user's by chown: POSIX";
#else
  const fs::path t = temporary();
  const auto folder_with_file = [](const fs::path& folder) {
    fs::create_directory(folder);
    write_bytes((folder / "workbook.xlsx").string(), "left behind");
  };

  // Abandoned: nobody holds their lock.
  folder_with_file(t / "tarvelio-test-Ab12Cd");
  folder_with_file(t / "tarvelio-test-ZZZZZZ");
  // Not ours to take.
  folder_with_file(t / "tarvelio-test-Locked");  // its program still runs (holds the lock)
  const int held = ::open((t / "tarvelio-test-Locked").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto running = ScratchFolder::create("tarvelio-test-", "workbook.xlsx");  // the same, for real
  ASSERT_TRUE(running.ok()) << running.error();
  write_bytes(running->file(), "being written");
  write_bytes((t / "tarvelio-test-File01").string(), "a file, not a folder");
  folder_with_file(t / "elsewhere");
  fs::create_directory_symlink(t / "elsewhere", t / "tarvelio-test-Link01");
  folder_with_file(t / "tarvelio-test-Nested");
  fs::create_directory(t / "tarvelio-test-Nested" / "inner");  // we never make folders inside
  folder_with_file(t / "tarvelio-other-Ab12Cd");               // another prefix
  folder_with_file(t / "tarvelio-test-Ab12Cd7");               // not mkdtemp's six letters
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    folder_with_file(t / "tarvelio-test-Other1");
    ASSERT_EQ(::chown((t / "tarvelio-test-Other1").c_str(), 65534, 65534), 0);
  }

  auto scratch = ScratchFolder::create("tarvelio-test-", "workbook.xlsx");
  ASSERT_TRUE(scratch.ok()) << scratch.error();

  std::set<std::string> expected = {
      fs::path(running->folder()).filename().string(),
      fs::path(scratch->folder()).filename().string(),
      "tarvelio-test-Locked",
      "tarvelio-test-File01",
      "elsewhere",
      "tarvelio-test-Link01",
      "tarvelio-test-Nested",
      "tarvelio-other-Ab12Cd",
      "tarvelio-test-Ab12Cd7",
  };
  if (as_root) expected.insert("tarvelio-test-Other1");
  EXPECT_EQ(names_in(t), expected);
  EXPECT_TRUE(fs::exists(running->file()));
  EXPECT_TRUE(fs::exists(t / "tarvelio-test-Locked" / "workbook.xlsx"));
  EXPECT_TRUE(fs::exists(t / "elsewhere" / "workbook.xlsx"));
  // What is not a folder goes from an abandoned one; the folder stays when one is inside.
  EXPECT_EQ(names_in(t / "tarvelio-test-Nested"), std::set<std::string>{"inner"});
  ::close(held);
#endif
}

TEST_F(ScratchFolderTest, SignalsAreHandledOnlyWhileAFolderExistsAndIgnoredOnesStayIgnored) {
#ifdef _WIN32
  GTEST_SKIP() << "SIGINT and SIGTERM handlers (sigaction) are POSIX's";
#else
  const auto handler_of = [](int signal_number) {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    return current.sa_handler;
  };
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous_int {};
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &previous_int), 0);
  ASSERT_EQ(handler_of(SIGTERM), SIG_DFL);
  {
    auto first = ScratchFolder::create("tarvelio-test-", "a");
    auto second = ScratchFolder::create("tarvelio-test-", "b");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(handler_of(SIGINT), SIG_IGN);  // a background job's SIGINT never ends it
    EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
    first = ScratchFolder::create("tarvelio-test-", "c");  // the first one goes, the second stays
    EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
  }
  EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
  EXPECT_EQ(handler_of(SIGINT), SIG_IGN);
  ::sigaction(SIGINT, &previous_int, nullptr);
#endif
}

// The workbook library makes temporary files of its own in the folder and unlinks each at once;
// a signal between the two finds one there, and the folder must still go. Hundreds of names take
// the handler's listing past one read of the folder.
TEST_F(ScratchFolderTest, AnEndingSignalTakesTheFolderWithEverythingInIt) {
#ifdef _WIN32
  GTEST_SKIP() << "SIGTERM is POSIX's";
#else
  EXPECT_EXIT(
      {
        auto scratch = ScratchFolder::create("tarvelio-test-", "workbook.xlsx");
        if (!scratch.ok()) std::_Exit(1);
        write_bytes(scratch->file(), "PK");
        for (int i = 0; i < 300; ++i) {
          write_bytes(scratch->folder() + "/tmp.library-file-" + std::to_string(i), "x");
        }
        ::raise(SIGTERM);
        std::_Exit(2);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(names_in(temporary()), std::set<std::string>{});
#endif
}

}  // namespace
}  // namespace tarvelio
