// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the command line reads is bounded: a device or a pipe that never ends stops at the
// size cap or is refused, and a pipe nobody writes to gives up after a while, so that no
// command reads or waits without end. The built program runs under `timeout`, so that a command
// that would hang fails the test instead.
#include "cli/cli_runner.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>

namespace tarvelio {
namespace {

using test::CliRun;
using test::TempDir;

// The built program in `dir` with `args` (for the shell, as written), killed after a minute.
CliRun run_bounded(const TempDir& dir, const std::string& args, const std::string& name) {
  const std::string line = "cd '" + dir.path().string() + "' && timeout 60 '" + TARVELIO_CLI_PATH +
                           "' " + args + " > " + name + ".out 2> " + name + ".err";
  const int raw = std::system(line.c_str());
  return CliRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::read_bytes(dir.file(name + ".out")),
                test::read_bytes(dir.file(name + ".err"))};
}

struct Case {
  const char* args;
  const char* error;
};

void expect_refused(const TempDir& dir, const Case& c, const std::string& name) {
  SCOPED_TRACE(c.args);
  const CliRun r = run_bounded(dir, c.args, name);
  // Some commands report on standard output, some on standard error.
  const std::string said = r.out + r.err;
  EXPECT_EQ(r.status, 1) << said;  // 124 when the time ran out
  EXPECT_NE(said.find(c.error), std::string::npos) << said;
}

TEST(CliBoundedInput, DevicesAreRefused) {
  const TempDir dir;
  for (const Case& c : {
           Case{"update --from /dev/zero", "错误：读取文件失败：/dev/zero：不是普通文件，无法读取"},
           Case{"update --from /dev/urandom",
                "错误：读取文件失败：/dev/urandom：不是普通文件，无法读取"},
           Case{"--history /dev/zero sequence", "读取数据失败：不是普通文件，无法读取"},
           Case{"clean /dev/zero", "错误：无法读取文件 /dev/zero：不是普通文件，无法读取"},
           Case{"check --draw 762913+11 /dev/zero",
                "错误：无法读取文件 /dev/zero：不是普通文件，无法读取"},
       }) {
    expect_refused(dir, c, "run");
  }
}

TEST(CliBoundedInput, EndlessPipeStopsAtTheCap) {
  const TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // The writer is bounded too, should the program never open the pipe.
  auto writer = std::async(std::launch::async, [&] {
    const std::string line =
        "cd '" + dir.path().string() + "' && timeout 60 sh -c 'yes > pipe' 2> /dev/null";
    return std::system(line.c_str());
  });
  expect_refused(dir, {"update --from pipe", "错误：读取文件失败：pipe：文件过大（超过256 MB）"},
                 "run");
  writer.get();
}

// Both wait out the program's full time limit, side by side.
TEST(CliBoundedInput, PipeWithoutWriterGivesUp) {
  const TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const Case update{"update --from pipe",
                    "错误：读取文件失败：pipe：超过10秒没有收到数据，已停止等待"};
  const Case stats{"--history pipe stats", "读取数据失败：超过10秒没有收到数据，已停止等待"};
  auto other = std::async(std::launch::async, [&] { expect_refused(dir, stats, "stats"); });
  expect_refused(dir, update, "update");
  other.get();
}

}  // namespace
}  // namespace tarvelio
