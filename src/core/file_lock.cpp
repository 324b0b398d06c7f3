// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace tarvelio {

Result<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::string& lock_path,
                                                     std::chrono::milliseconds patience) {
  int fd = -1;
  do {
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, which would
    // hold the lock on after this object is gone.
    fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ExclusiveFileLock(-1);
  // From here the object owns the descriptor, so each failure return below closes it too.
  ExclusiveFileLock lock(fd);
  // Polled rather than blocking, so that a holder that never lets go costs a message, not a hang.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return Failure{"无法锁定" + lock_path + "：" + std::strerror(errno)};
    }
    // Checked after the attempt, so even a patience of zero tries the lock once.
    if (std::chrono::steady_clock::now() >= deadline) {
      return Failure{"另一个程序正在写入历史数据，请稍后再试（" + lock_path + "）"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The source is left at -1, so its destructor closes nothing and the lock has one owner.
ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
  if (this != &other) {
    // A lock already held here is let go before the other is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace tarvelio
