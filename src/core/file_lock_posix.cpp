// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of file_lock: flock on a descriptor opened without following links.
#include "core/file_lock.h"

#include "core/file_descriptor_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tarvelio {

namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Each try of opening the lock file may find it made or removed by someone else meanwhile.
constexpr int kMaxOpenAttempts = 100;

Failure not_lockable(const std::string& lock_path, const std::string& reason) {
  return Failure{"无法锁定" + lock_path + "：" + reason};
}

bool lockable_type(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// Whatever regular file or folder is at `lock_path`, open for locking; a new empty file when
// nothing is there.
Result<FileDescriptor> open_lock_file(const std::string& lock_path) {
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    struct stat seen {};
    if (::lstat(lock_path.c_str(), &seen) != 0) {
      if (errno != ENOENT) return not_lockable(lock_path, std::strerror(errno));
      // Read-only is enough for flock; O_EXCL keeps a link put there meanwhile unfollowed.
      FileDescriptor made(
          ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
      if (made) return made;
      if (errno == EEXIST || errno == EINTR) continue;
      return not_lockable(lock_path, std::strerror(errno));
    }
    if (S_ISLNK(seen.st_mode)) return not_lockable(lock_path, "它是符号链接，不能用作锁文件");
    // A FIFO, device or socket is no lock file anyone made, and opening a device may already
    // do something.
    if (!lockable_type(seen.st_mode)) {
      return not_lockable(lock_path, "它不是普通文件，不能用作锁文件");
    }
    FileDescriptor fd(::open(lock_path.c_str(), O_RDONLY | kOpenFlags));
    // A file its owner made write-only still takes a lock through a descriptor for writing.
    if (!fd && errno == EACCES && S_ISREG(seen.st_mode)) {
      fd = FileDescriptor(::open(lock_path.c_str(), O_WRONLY | kOpenFlags));
    }
    if (!fd) {
      if (errno == ENOENT || errno == ELOOP || errno == EINTR) continue;  // changed since seen
      return not_lockable(lock_path, std::strerror(errno));
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return not_lockable(lock_path, std::strerror(errno));
    if (lockable_type(opened.st_mode)) return fd;
  }
  return not_lockable(lock_path, "锁文件不断被替换");
}

}  // namespace

struct ExclusiveFileLock::Held {
  FileDescriptor fd;
};

ExclusiveFileLock::ExclusiveFileLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept = default;
ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept = default;
ExclusiveFileLock::~ExclusiveFileLock() = default;

Result<ExclusiveFileLock> ExclusiveFileLock::open(const std::string& lock_path) {
  Result<FileDescriptor> opened = open_lock_file(lock_path);
  if (!opened) return Failure{opened.error()};
  return ExclusiveFileLock(std::make_unique<Held>(Held{std::move(*opened)}));
}

Result<ExclusiveFileLock::Try> ExclusiveFileLock::try_lock(const std::string& lock_path) {
  if (::flock(held_->fd.get(), LOCK_EX | LOCK_NB) == 0) return Try::taken;
  if (errno == EWOULDBLOCK || errno == EINTR) return Try::busy;
  return not_lockable(lock_path, std::strerror(errno));
}

}  // namespace tarvelio
