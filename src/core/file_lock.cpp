// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_lock.h"

#include <thread>

namespace tarvelio {

Result<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::string& lock_path,
                                                     std::chrono::milliseconds patience) {
  Result<ExclusiveFileLock> lock = open(lock_path);
  if (!lock) return lock;
  // Polled rather than blocking, so that a holder that never lets go costs a message, not a hang.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const Result<Try> tried = lock->try_lock(lock_path);
    if (!tried) return Failure{tried.error()};
    if (*tried == Try::taken) return lock;
    if (std::chrono::steady_clock::now() >= deadline) {
      return Failure{"另一个程序正在写入历史数据，请稍后再试（" + lock_path + "）"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tarvelio
