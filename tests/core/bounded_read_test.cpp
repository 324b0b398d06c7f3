// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bounded_read.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// Checks the ways a bounded read ends: at the end of the input, at the byte cap, after a wait
// without data, or with a refusal of what the path names. Files, devices, pipes and a string
// stream go through the two read functions, and the tests compare the bytes or the exact error
// text. In the pipe tests Fifo owns the pipe while PipeWriter's thread feeds it and the test
// thread reads. These bounds allow 16 bytes and a wait of 200 ms.
constexpr ReadBounds kSmall{16, 200ms};

#ifndef _WIN32
// A named pipe in a fresh folder.
class Fifo {
 public:
  Fifo() : path_(dir_.file("pipe")) { EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0); }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// Writes `chunk` into the pipe until told to stop (or, with `times`, that many times) and closes
// it; it opens the pipe only once the reader has, as a writer started later would.
class PipeWriter {
 public:
  PipeWriter(const std::string& path, std::string chunk, int times = -1)
      : thread_([this, path, chunk = std::move(chunk), times] {
          // A write after the reader has gone then fails instead of ending the test program.
          ::signal(SIGPIPE, SIG_IGN);
          // Opening a FIFO for writing blocks until a reader has it open, so the thread waits here
          // without polling.
          const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd < 0) return;
          for (int i = 0; i != times && !stop_; ++i) {
            if (::write(fd, chunk.data(), chunk.size()) < 0) break;  // the reader has gone
          }
          ::close(fd);
        }) {}
  // The flag is set before the join because an endless writer looks at it between writes. After
  // the join the thread can no longer touch the members being destroyed.
  ~PipeWriter() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Must stay declared above thread_: the thread starts during construction and reads this flag,
  // which has to exist by then.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
#endif

TEST(BoundedRead, RegularFileUpToTheCap) {
  const TempDir dir;
  struct Case {
    std::size_t size;
    bool fits;
  };
  // The cap is inclusive: with a cap of 16, a file of 16 bytes is read and one of 17 is refused.
  for (const Case c : {Case{0, true}, Case{15, true}, Case{16, true}, Case{17, false}}) {
    SCOPED_TRACE(c.size);
    const std::string bytes(c.size, 'x');
    test::write_bytes(dir.file("f"), bytes);
    const Result<std::string> read = read_bounded_file(dir.file("f"), kSmall);
    if (c.fits) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, bytes);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), "文件过大（超过16字节）");
    }
  }
  EXPECT_EQ(too_large_file_text(std::size_t{256} << 20), "文件过大（超过256 MB）");
}

// Files of the system's own that declare no size are read to their end, and held to the cap.
TEST(BoundedRead, RegularFileWithoutDeclaredSize) {
#ifndef __linux__
  GTEST_SKIP() << "/proc/self/status, a file that declares no size, is Linux's";
#endif
  const Result<std::string> status = read_bounded_file("/proc/self/status", {1 << 20, 200ms});
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->starts_with("Name:")) << *status;
  // A declared size cannot trigger this refusal, so it has to come from counting the bytes as they
  // arrive.
  const Result<std::string> capped = read_bounded_file("/proc/self/status", kSmall);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error(), "文件过大（超过16字节）");
}

TEST(BoundedRead, RefusesDevicesAndFolders) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/zero, /dev/urandom and /dev/null, and these errno texts, are POSIX's";
#endif
  const TempDir dir;
  struct Case {
    std::string path;
    std::string error;
  };
  for (const Case& c :
       {Case{"/dev/zero", "不是普通文件，无法读取"}, Case{"/dev/urandom", "不是普通文件，无法读取"},
        Case{"/dev/null", "不是普通文件，无法读取"}, Case{dir.path().string(), "Is a directory"},
        Case{dir.file("missing"), "No such file or directory"}}) {
    SCOPED_TRACE(c.path);
    // With a cap of 1 GiB, an endless device such as /dev/zero would not fail on size until a
    // gigabyte had been read; the expected text shows that the kind of file decides instead.
    const Result<std::string> read = read_bounded_file(c.path, {std::size_t{1} << 30, 200ms});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(BoundedRead, PipeWithoutWriterTimesOut) {
#ifdef _WIN32
  GTEST_SKIP() << "a FIFO in the file system is POSIX's";
#else
  const Fifo fifo;
  const auto start = std::chrono::steady_clock::now();
  const Result<std::string> read = read_bounded_file(fifo.path(), kSmall);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "超过200毫秒没有收到数据，已停止等待");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(read_bounded_file(fifo.path(), {16, 1s}).error(), "超过1秒没有收到数据，已停止等待");
#endif
}

TEST(BoundedRead, PipeIsReadToItsEndWithinTheCap) {
#ifdef _WIN32
  GTEST_SKIP() << "a FIFO in the file system is POSIX's";
#else
  const Fifo fifo;
  {
    // Four writes of 4 bytes make 16, exactly the cap, so the read must go on to the end of the
    // pipe and still succeed.
    const PipeWriter writer(fifo.path(), "0123", 4);
    const Result<std::string> read = read_bounded_file(fifo.path(), {16, 5s});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "0123012301230123");
  }
  {
    // This writer never closes the pipe by itself, so the cap has to end the read: 2049 writes of
    // 2 bytes make 4098, just past 4096. The first writer was joined at the end of its block, so
    // none of its bytes can mix in here.
    const PipeWriter endless(fifo.path(), "y\n");
    const Result<std::string> read = read_bounded_file(fifo.path(), {4096, 5s});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "文件过大（超过4096字节）");
  }
#endif
}

TEST(BoundedRead, StreamIsHeldToTheCap) {
  std::istringstream fits(std::string(16, 'x'));
  const Result<std::string> read = read_bounded_stream(fits, 16);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, std::string(16, 'x'));
  std::istringstream over(std::string(17, 'x'));
  EXPECT_EQ(read_bounded_stream(over, 16).error(), "文件过大（超过16字节）");
}

}  // namespace
}  // namespace tarvelio
