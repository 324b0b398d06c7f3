// SPDX-License-Identifier: GPL-3.0-or-later
// The platform units on names that are not ASCII, and on what each system has in place of
// files: whatever the system, a Chinese folder and file name take the same way through every unit
// as an ASCII one, and the text files meant for an editor get the system's line ends.
#include "core/atomic_file.h"
#include "core/bounded_read.h"
#include "core/file_lock.h"
#include "core/file_path.h"
#include "core/private_folder.h"
#include "core/scratch_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::chrono::milliseconds kNoWait{0};
const ReadBounds kBounds{1 << 20, std::chrono::milliseconds(1000)};

// The names in `folder` as UTF-8.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(file_path(folder))) {
    names.insert(path_text(entry.path().filename()));
  }
  return names;
}

TEST(PlatformFiles, ChineseNamesGoThroughEveryUnit) {
  const TempDir dir;
  const std::string folder = path_text(dir.path() / file_path("七星彩 数据") / file_path("子目录"));
  ASSERT_TRUE(make_private_folders(folder));
  ASSERT_TRUE(fs::is_directory(file_path(folder)));
  EXPECT_TRUE(make_private_folders(folder)) << "a folder that is there will do";

  const std::string history = path_text(file_path(folder) / file_path("历史.txt"));
  const std::string text = "# 七星彩历史开奖数据\n21151 2021-12-31 6 1 3 6 6 1 13\n";
  ASSERT_TRUE(write_file_atomically(history, "旧的\n"));
  const auto saved = write_file_atomically(history, text);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(names_in(folder), std::set<std::string>{"历史.txt"}) << "no temporary stays";
  EXPECT_EQ(file_written_by_save(history).ok() ? *file_written_by_save(history) : "", history);

  const Result<std::string> read = read_bounded_file(history, kBounds);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, text);
  const Result<RegularFile> whole = read_regular_file(history);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->bytes, text);

  {
    const auto lock = ExclusiveFileLock::acquire(history + ".lock", kNoWait);
    ASSERT_TRUE(lock) << lock.error();
    const auto second = ExclusiveFileLock::acquire(history + ".lock", kNoWait);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "另一个程序正在写入历史数据，请稍后再试（" + history + ".lock）");
  }
  EXPECT_TRUE(ExclusiveFileLock::acquire(history + ".lock", kNoWait));

  const Result<std::string> missing =
      read_bounded_file(path_text(file_path(folder) / file_path("没有.txt")), kBounds);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

#ifdef _WIN32
// The temporary folder's variables set wide: Qt 6.4 sets them through the ANSI code page, which
// cannot hold every Chinese name.
class WideTemporaryFolder {
 public:
  explicit WideTemporaryFolder(const fs::path& folder) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) _wputenv_s(name, folder.c_str());
  }
  ~WideTemporaryFolder() {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) _wputenv_s(name, previous_.c_str());
  }
  WideTemporaryFolder(const WideTemporaryFolder&) = delete;
  WideTemporaryFolder& operator=(const WideTemporaryFolder&) = delete;

 private:
  fs::path previous_ = fs::temp_directory_path();
};
#endif

TEST(PlatformFiles, ScratchFolderUnderAChineseTemporaryFolder) {
  const test::PrivateTmpdir tmp;
  const fs::path chinese = tmp.path() / file_path("临时 文件");
  fs::create_directory(chinese);
  const test::ScopedVariable tmpdir("TMPDIR", path_text(chinese));
#ifdef _WIN32
  const WideTemporaryFolder wide_tmp(chinese);
#endif
  std::string folder;
  {
    auto scratch = ScratchFolder::create("tarvelio-test-", "表.xlsx");
    ASSERT_TRUE(scratch) << scratch.error();
    folder = scratch->folder();
    EXPECT_TRUE(fs::equivalent(file_path(folder).parent_path(), chinese)) << folder;
    ASSERT_TRUE(write_file_atomically(scratch->file(), "PK"));
    const Result<RegularFile> read = read_regular_file(scratch->file());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->bytes, "PK");
  }
  EXPECT_FALSE(fs::exists(file_path(folder))) << "gone with its owner";
  EXPECT_EQ(names_in(path_text(chinese)), std::set<std::string>{});
}

TEST(PlatformFiles, EditorTextGetsTheSystemsLineEnds) {
#ifdef _WIN32
  EXPECT_EQ(with_native_line_ends("一\n二\r\n\n"), "一\r\n二\r\n\r\n");
#else
  EXPECT_EQ(with_native_line_ends("一\n二\r\n\n"), "一\n二\r\n\n") << "the same bytes";
#endif
}

// Windows keeps devices and pipes beside the files only by name: NUL, CON and the device
// namespace \\.\. Reading refuses them without waiting; saving writes into them as it is.
TEST(PlatformFiles, WindowsDevicesAreRefusedForReadingAndWrittenInto) {
#ifndef _WIN32
  GTEST_SKIP() << "NUL, CON and \\\\.\\pipe\\ are Windows' devices; the Linux ones are checked "
                  "in bounded_read_test and atomic_file_test";
#else
  const TempDir dir;
  for (const std::string device : {"NUL", "CON", R"(\\.\pipe\tarvelio-test-none)", "//./NUL"}) {
    const Result<std::string> read = read_bounded_file(device, kBounds);
    ASSERT_FALSE(read) << device;
    EXPECT_EQ(read.error(), "不是普通文件，无法读取") << device;
    const auto lock = ExclusiveFileLock::acquire(device, kNoWait);
    ASSERT_FALSE(lock) << device;
    EXPECT_EQ(lock.error(), "无法锁定" + device + "：它不是普通文件，不能用作锁文件");
  }
  const auto saved = write_file_atomically("NUL", "丢弃\n");
  EXPECT_TRUE(saved) << saved.error();
  const Result<std::string> folder = read_bounded_file(dir.path().string(), kBounds);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory");
#endif
}

}  // namespace
}  // namespace tarvelio
