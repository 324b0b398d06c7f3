// SPDX-License-Identifier: GPL-3.0-or-later
// An exclusive lock on a file beside the one it guards, so that two processes (or two windows)
// that read, change and write the same file take turns instead of overwriting each other.
#pragma once

#include "core/result.h"

#include <chrono>
#include <string>

namespace tarvelio {

// Held from a successful acquire until destroyed or moved from. The lock file stays in place:
// removing it would let a third process lock a new file while the second still holds the old.
class ExclusiveFileLock {
 public:
  // Creates `lock_path` if needed and locks it (flock), waiting at most `patience` for another
  // holder to let go; a failure when it stays held or cannot be locked. A lock file that cannot
  // be created gives a lock that holds nothing: a folder where it cannot be made takes no other
  // new file either, so the guarded write fails there with its own reason.
  static Result<ExclusiveFileLock> acquire(const std::string& lock_path,
                                           std::chrono::milliseconds patience);

  ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock();

  bool held() const { return fd_ >= 0; }

 private:
  explicit ExclusiveFileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tarvelio
