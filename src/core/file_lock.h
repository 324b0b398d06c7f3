// SPDX-License-Identifier: GPL-3.0-or-later
// An exclusive lock on a file beside the one it guards, so that two processes (or two windows)
// that read, change and write the same file take turns instead of overwriting each other.
// Not QLockFile: it writes its own lock file and guesses whether a lock is stale, where this is a
// descriptor lock (flock) that the system drops with its holder, on a lock file another user may
// have left and that is only ever read; this unit holds the mechanism alone (the waiting here,
// the system's half in file_lock_posix.cpp), so that another system's half can go beside it.
#pragma once

#include "core/result.h"

#include <chrono>
#include <memory>
#include <string>

namespace tarvelio {

// Held from a successful acquire until destroyed or moved from: there is no lock that holds
// nothing, so whoever has one may write. The lock file stays in place: removing it would let a
// third process lock a new file while the second still holds the old.
class ExclusiveFileLock {
 public:
  // Locks (flock) what is at `lock_path`, creating an empty file when nothing is there, and waits
  // at most `patience` for another holder to let go. A file or folder already there is locked as
  // it is, whoever owns it: it is opened for reading only, which a lock needs no more than. A
  // symbolic link is never followed (whoever planted it would choose what gets created or
  // locked), and a FIFO or device is not opened at all. A failure, naming the lock file, when it
  // stays held, is a link or some other kind of file, or cannot be created or opened.
  static Result<ExclusiveFileLock> acquire(const std::string& lock_path,
                                           std::chrono::milliseconds patience);

  ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock();  // closing the lock file releases the lock

 private:
  // The system's half: the lock file opened as acquire says (a failure naming it when it cannot
  // be), and one try at the lock that does not wait.
  struct Held;
  enum class Try { taken, busy };
  static Result<ExclusiveFileLock> open(const std::string& lock_path);
  Result<Try> try_lock(const std::string& lock_path);

  explicit ExclusiveFileLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

}  // namespace tarvelio
