// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of bounded_read. Windows keeps no pipes among the files of a disk: a named
// pipe lives in the device namespace (\\.\pipe\...) with the devices, and those are refused by
// name before anything is opened; NUL, CON and the like, which pass for files by name, are
// refused once open, before anything is read from them.
#include "core/bounded_read.h"

#include "core/bounded_read_system.h"
#include "core/handle_windows.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace tarvelio {

namespace {

constexpr std::string_view kNotAFile = "不是普通文件，无法读取";

struct Opened {
  Handle handle;
  bool is_disk_file = false;
  BY_HANDLE_FILE_INFORMATION information{};
};

Result<Opened> open_to_read(const std::string& path) {
  if (is_device_path(path)) return Failure{std::string(kNotAFile)};
  Opened file{Handle(::CreateFileW(wide(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))};
  if (!file.handle) return last_windows_failure();
  file.is_disk_file = ::GetFileType(file.handle.get()) == FILE_TYPE_DISK;
  if (file.is_disk_file && !::GetFileInformationByHandle(file.handle.get(), &file.information)) {
    return last_windows_failure();
  }
  return file;
}

bool is_folder(const Opened& file) {
  return (file.information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::string> read_regular(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& information,
                                 std::size_t max_bytes) {
  const auto declared =
      static_cast<std::size_t>((static_cast<unsigned long long>(information.nFileSizeHigh) << 32) |
                               information.nFileSizeLow);
  return bounded_read_system::read_regular(
      [handle](char* into, std::size_t size) -> Result<std::size_t> {
        DWORD read = 0;
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
        if (!::ReadFile(handle, into, asked, &read, nullptr)) return last_windows_failure();
        return static_cast<std::size_t>(read);
      },
      declared, max_bytes);
}

}  // namespace

Result<std::string> read_bounded_file(const std::string& path, const ReadBounds& bounds) {
  Result<Opened> file = open_to_read(path);
  if (!file) return Failure{file.error()};
  if (!file->is_disk_file) return Failure{std::string(kNotAFile)};
  if (is_folder(*file)) return Failure{std::generic_category().message(EISDIR)};
  return read_regular(file->handle.get(), file->information, bounds.max_bytes);
}

Result<RegularFile> read_regular_file(const std::string& path) {
  Result<Opened> file = open_to_read(path);
  if (!file) return Failure{file.error()};
  if (!file->is_disk_file || is_folder(*file)) {
    return Failure{std::generic_category().message(EINVAL)};
  }
  Result<std::string> bytes =
      read_regular(file->handle.get(), file->information, bounded_read_system::kWholeFile);
  if (!bytes) return Failure{bytes.error()};
  // Windows keeps no permission bits; a read-only file is one nobody may write.
  const unsigned permissions =
      (file->information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return RegularFile{std::move(*bytes), permissions};
}

}  // namespace tarvelio
