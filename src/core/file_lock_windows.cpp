// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of file_lock: LockFileEx on a handle opened without following links; a folder
// in the lock file's place is held by opening it without sharing.
#include "core/file_lock.h"

#include "core/handle_windows.h"

#include <windows.h>

#include <string>
#include <utility>

namespace tarvelio {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Each try of opening the lock file may find it made or removed by someone else meanwhile.
constexpr int kMaxOpenAttempts = 100;

Failure not_lockable(const std::string& lock_path, const std::string& reason) {
  return Failure{"无法锁定" + lock_path + "：" + reason};
}

Failure not_a_lock_file(const std::string& lock_path) {
  return not_lockable(lock_path, "它不是普通文件，不能用作锁文件");
}

struct Opened {
  Handle handle;        // the file, for LockFileEx; empty for a folder
  std::wstring folder;  // the folder, opened afresh without sharing by each try
};

Result<Opened> open_lock_file(const std::string& lock_path) {
  if (is_device_path(lock_path)) return not_a_lock_file(lock_path);
  const std::wstring path = wide(lock_path);
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND)
        return not_lockable(lock_path, windows_failure(error).message);
      // CREATE_NEW keeps a link put there meanwhile unfollowed.
      Handle made(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
      if (made) return Opened{std::move(made), {}};
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return not_lockable(lock_path, last_windows_failure().message);
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return not_lockable(lock_path, "它是符号链接，不能用作锁文件");
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Opened{Handle{}, path};
    Handle handle(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // A file its owner may only write still takes a lock through a handle for writing.
    if (!handle && ::GetLastError() == ERROR_ACCESS_DENIED) {
      handle = Handle(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    }
    if (!handle) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;  // removed since seen
      return not_lockable(lock_path, windows_failure(error).message);
    }
    // NUL, CON and the like pass for files by name; only a file on a disk is a lock file.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) return not_a_lock_file(lock_path);
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!::GetFileInformationByHandle(handle.get(), &opened)) {
      return not_lockable(lock_path, last_windows_failure().message);
    }
    if ((opened.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
        0) {
      return Opened{std::move(handle), {}};
    }
  }
  return not_lockable(lock_path, "锁文件不断被替换");
}

}  // namespace

struct ExclusiveFileLock::Held {
  Opened opened;
  Handle folder_held;  // the folder, open without sharing, while the lock is taken
};

ExclusiveFileLock::ExclusiveFileLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept = default;
ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept = default;
ExclusiveFileLock::~ExclusiveFileLock() = default;

Result<ExclusiveFileLock> ExclusiveFileLock::open(const std::string& lock_path) {
  Result<Opened> opened = open_lock_file(lock_path);
  if (!opened) return Failure{opened.error()};
  return ExclusiveFileLock(std::make_unique<Held>(Held{std::move(*opened), Handle{}}));
}

Result<ExclusiveFileLock::Try> ExclusiveFileLock::try_lock(const std::string& lock_path) {
  if (!held_->opened.handle) {
    // A folder takes no byte-range lock; a handle that shares nothing keeps every other out.
    held_->folder_held =
        Handle(::CreateFileW(held_->opened.folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (held_->folder_held) return Try::taken;
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return Try::busy;
    return not_lockable(lock_path, windows_failure(error).message);
  }
  OVERLAPPED whole{};
  if (::LockFileEx(held_->opened.handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                   0, MAXDWORD, MAXDWORD, &whole)) {
    return Try::taken;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Try::busy;
  return not_lockable(lock_path, windows_failure(error).message);
}

}  // namespace tarvelio
