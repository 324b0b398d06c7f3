// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bounded_read.h"

#include "core/large_pages.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tarvelio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = std::size_t{1} << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Failure system_failure(int error) { return Failure{std::generic_category().message(error)}; }

std::string wait_text(std::chrono::milliseconds wait) {
  const auto ms = wait.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + "秒" : std::to_string(ms) + "毫秒";
}

// One read() that retries when a signal interrupts it; -1 with errno set on failure.
ssize_t read_some(int fd, char* into, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, into, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Straight into the text, in one read when the size holds; a file may grow meanwhile and the
// system does not declare every file's size, so it is read on to its end or to the cap.
Result<std::string> read_regular(int fd, std::size_t declared, std::size_t max_bytes) {
  if (declared > max_bytes) return Failure{too_large_file_text(max_bytes)};
  std::string bytes;
  // One byte more than declared: a read that fills it shows that the file has grown.
  bytes.reserve(mapped_capacity(declared + 1));
  map_ahead(bytes.data(), bytes.capacity());
  bytes.resize(declared + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > max_bytes) return Failure{too_large_file_text(max_bytes)};
      bytes.resize(std::min(max_bytes + 1, got + std::max(got, kChunk)));
    }
    const ssize_t n = read_some(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) return system_failure(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return Failure{too_large_file_text(max_bytes)};
  bytes.resize(got);
  return bytes;
}

// A pipe is read as its writer delivers, each wait for data limited; one that has no writer
// yet counts as silent, so that it cannot hold the program up.
Result<std::string> read_pipe(int fd, const ReadBounds& bounds) {
  std::string bytes;
  char buffer[kChunk];
  auto deadline = Clock::now() + bounds.wait;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{fd, POLLIN, 0};
    const int polled = left > 0 ? ::poll(&ready, 1, static_cast<int>(left)) : 0;
    if (polled < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    if (polled == 0) {
      return Failure{"超过" + wait_text(bounds.wait) + "没有收到数据，已停止等待"};
    }
    const ssize_t n = read_some(fd, buffer, sizeof buffer);
    if (n < 0) {
      // Readiness can be claimed and then taken by another reader of the same pipe.
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return system_failure(errno);
    }
    // Only after poll() has reported the pipe ready does no data mean its writer has closed it.
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > bounds.max_bytes - bytes.size()) {
      return Failure{too_large_file_text(bounds.max_bytes)};
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    deadline = Clock::now() + bounds.wait;
  }
  return bytes;
}

}  // namespace

std::string too_large_file_text(std::size_t max_bytes) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  if (max_bytes >= kMegabyte && max_bytes % kMegabyte == 0) {
    return "文件过大（超过" + std::to_string(max_bytes / kMegabyte) + " MB）";
  }
  return "文件过大（超过" + std::to_string(max_bytes) + "字节）";
}

Result<std::string> read_bounded_stream(std::istream& in, std::size_t max_bytes) {
  std::string bytes;
  char buffer[kChunk];
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n > max_bytes - bytes.size()) return Failure{too_large_file_text(max_bytes)};
    bytes.append(buffer, n);
  }
  if (in.bad()) return Failure{"读取标准输入时出错"};
  return bytes;
}

Result<std::string> read_bounded_file(const std::string& path, const ReadBounds& bounds) {
  // Without O_NONBLOCK, opening a pipe that has no writer would wait for one without end.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return system_failure(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return system_failure(errno);
  if (S_ISREG(status.st_mode)) {
    return read_regular(file.get(), static_cast<std::size_t>(status.st_size), bounds.max_bytes);
  }
  if (S_ISFIFO(status.st_mode)) return read_pipe(file.get(), bounds);
  if (S_ISDIR(status.st_mode)) return system_failure(EISDIR);
  // Devices and the like may never end (/dev/zero) or wait for a person (a terminal).
  return Failure{"不是普通文件，无法读取"};
}

}  // namespace tarvelio
