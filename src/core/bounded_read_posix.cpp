// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of bounded_read: a descriptor opened without waiting, and poll for a pipe.
#include "core/bounded_read.h"

#include "core/bounded_read_system.h"
#include "core/file_descriptor_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tarvelio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = std::size_t{1} << 16;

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

Result<std::string> read_regular(int fd, std::size_t declared, std::size_t max_bytes) {
  return bounded_read_system::read_regular(
      [fd](char* into, std::size_t size) -> Result<std::size_t> {
        const ssize_t n = read_some(fd, into, size);
        if (n < 0) return system_failure(errno);
        return static_cast<std::size_t>(n);
      },
      declared, max_bytes);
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

struct Opened {
  FileDescriptor fd;
  struct stat status {};
};

Result<Opened> open_to_read(const std::string& path) {
  // Without O_NONBLOCK, opening a pipe that has no writer would wait for one without end.
  Opened file{FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))};
  if (!file.fd) return system_failure(errno);
  if (::fstat(file.fd.get(), &file.status) != 0) return system_failure(errno);
  return file;
}

}  // namespace

Result<std::string> read_bounded_file(const std::string& path, const ReadBounds& bounds) {
  Result<Opened> file = open_to_read(path);
  if (!file) return Failure{file.error()};
  const struct stat& status = file->status;
  if (S_ISREG(status.st_mode)) {
    return read_regular(file->fd.get(), static_cast<std::size_t>(status.st_size), bounds.max_bytes);
  }
  if (S_ISFIFO(status.st_mode)) return read_pipe(file->fd.get(), bounds);
  if (S_ISDIR(status.st_mode)) return system_failure(EISDIR);
  // Devices and the like may never end (/dev/zero) or wait for a person (a terminal).
  return Failure{"不是普通文件，无法读取"};
}

Result<RegularFile> read_regular_file(const std::string& path) {
  Result<Opened> file = open_to_read(path);
  if (!file) return Failure{file.error()};
  const struct stat& status = file->status;
  if (!S_ISREG(status.st_mode)) return system_failure(EINVAL);
  Result<std::string> bytes = read_regular(file->fd.get(), static_cast<std::size_t>(status.st_size),
                                           bounded_read_system::kWholeFile);
  if (!bytes) return Failure{bytes.error()};
  return RegularFile{std::move(*bytes), static_cast<unsigned>(status.st_mode & 0777)};
}

}  // namespace tarvelio
