// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the command line reads is bounded: a device or a pipe that never ends stops at the
// size cap or is refused, and a pipe nobody writes to gives up after a while, so that no
// command reads or waits without end. The built program is killed after a minute, so that a
// command that would hang fails the test instead. Devices and FIFOs are POSIX's: on other
// systems these tests skip.
#include "cli/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarvelio {
namespace {

using test::CliRun;
using test::TempDir;

constexpr std::chrono::minutes kLimit{1};

struct Case {
  std::vector<std::string> args;
  const char* error;
};

void expect_refused(const Case& c, const CliRun& r) {
  // Some commands report on standard output, some on standard error.
  const std::string said = r.out + r.err;
  EXPECT_FALSE(r.timed_out) << said;
  EXPECT_EQ(r.status, 1) << said;
  EXPECT_NE(said.find(c.error), std::string::npos) << said;
}

// Unused on Windows, whose cases here are all POSIX ones.
[[maybe_unused]] void expect_refused(const TempDir& dir, const Case& c) {
  SCOPED_TRACE(c.args.front() + " " + c.args.back());
  expect_refused(c, test::cli_program(c.args).in(dir.path()).run(kLimit));
}

TEST(CliBoundedInput, DevicesAreRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/zero and /dev/urandom are POSIX devices";
#else
  const TempDir dir;
  for (const Case& c : {
           Case{{"update", "--from", "/dev/zero"},
                "错误：读取文件失败：/dev/zero：不是普通文件，无法读取"},
           Case{{"update", "--from", "/dev/urandom"},
                "错误：读取文件失败：/dev/urandom：不是普通文件，无法读取"},
           Case{{"--history", "/dev/zero", "sequence"}, "读取数据失败：不是普通文件，无法读取"},
           Case{{"clean", "/dev/zero"}, "错误：无法读取文件 /dev/zero：不是普通文件，无法读取"},
           Case{{"check", "--draw", "762913+11", "/dev/zero"},
                "错误：无法读取文件 /dev/zero：不是普通文件，无法读取"},
       }) {
    expect_refused(dir, c);
  }
#endif
}

TEST(CliBoundedInput, EndlessPipeStopsAtTheCap) {
#ifdef _WIN32
  GTEST_SKIP() << "a FIFO in the file system is POSIX's";
#else
  const TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // The writer is bounded too, should the program never open the pipe.
  test::ChildProgram writer("sh", {"-c", "yes > pipe"});
  writer.in(dir.path()).output_discarded().start();
  expect_refused(
      dir, {{"update", "--from", "pipe"}, "错误：读取文件失败：pipe：文件过大（超过256 MB）"});
  writer.finish(kLimit);
#endif
}

// Both wait out the program's full time limit, side by side.
TEST(CliBoundedInput, PipeWithoutWriterGivesUp) {
#ifdef _WIN32
  GTEST_SKIP() << "a FIFO in the file system is POSIX's";
#else
  const TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const Case update{{"update", "--from", "pipe"},
                    "错误：读取文件失败：pipe：超过10秒没有收到数据，已停止等待"};
  const Case stats{{"--history", "pipe", "stats"},
                   "读取数据失败：超过10秒没有收到数据，已停止等待"};
  test::ChildProgram first = test::cli_program(update.args);
  test::ChildProgram second = test::cli_program(stats.args);
  first.in(dir.path()).start();
  second.in(dir.path()).start();
  expect_refused(update, first.finish(kLimit));
  expect_refused(stats, second.finish(kLimit));
#endif
}

}  // namespace
}  // namespace tarvelio
