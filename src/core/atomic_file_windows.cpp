// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of atomic_file: a temporary file beside the target, flushed and renamed over
// it through its own handle. Windows keeps no permission bits: a new file, and a replaced one,
// get what the folder hands down, and a read-only target is made writable by its replacement.
// A folder that everyone may write to is no common place there, so links are followed as they
// lead, each followed to where the system finally opens it.
#include "core/atomic_file.h"

#include "core/atomic_file_temporaries.h"
#include "core/file_path.h"
#include "core/handle_windows.h"

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

constexpr int kMaxTemporaryAttempts = 100;
constexpr std::string_view kIsFolder = "是文件夹，无法写入";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Failure folder_failure(const std::string& path) { return Failure{path + std::string(kIsFolder)}; }

Failure generic_failure(int error_number) {
  return Failure{std::generic_category().message(error_number)};
}

std::optional<Failure> write_all(HANDLE handle, std::string_view contents) {
  while (!contents.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1U << 30));
    if (!::WriteFile(handle, contents.data(), chunk, &written, nullptr)) {
      return last_windows_failure();
    }
    contents.remove_prefix(written);
  }
  return std::nullopt;
}

// Writes into a pipe, NUL, CON or the like as it is, without a temporary file.
Result<void> write_into_special(const std::string& path, std::string_view contents) {
  const Handle handle(::CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return last_windows_failure();
  if (auto failed = write_all(handle.get(), contents)) return std::move(*failed);
  // Pipes and devices have nothing to flush, and some say so.
  ::FlushFileBuffers(handle.get());
  return {};
}

// Whether what `path` leads to is a device or pipe rather than a file or folder on a disk.
bool leads_to_special(const std::string& path) {
  const Handle probe(::CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return probe && ::GetFileType(probe.get()) != FILE_TYPE_DISK;
}

// Without the "\\?\" in front that the system gives a final path.
std::wstring plain_path(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

struct Target {
  std::string path;
  std::optional<DWORD> attributes;  // empty: nothing there yet
};

// The file a link at `path` leads to in the end, as the system resolves it on opening.
Result<Target> follow_links(const std::string& path) {
  const std::wstring named = wide(path);
  const DWORD attributes = ::GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Target{path, std::nullopt};
    return windows_failure(error);
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Target{path, attributes};
  const Handle led_to(::CreateFileW(named.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!led_to) return last_windows_failure();
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(led_to.get(), final_path.data(),
                                                     static_cast<DWORD>(final_path.size()), 0);
    if (length == 0) return last_windows_failure();
    if (length < final_path.size()) {
      final_path.resize(length);
      break;
    }
    final_path.resize(length + 1);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(led_to.get(), &information)) return last_windows_failure();
  return Target{utf8(plain_path(std::move(final_path))), information.dwFileAttributes};
}

// Removes temporary files of `name` that interrupted saves left behind. A save still under way
// holds its temporary file open without letting anyone delete it, so that file stays.
void remove_stale_temporaries(const std::filesystem::path& folder, std::string_view name) {
  const std::string ours = temporaries::prefix_for(name);
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = (folder / file_path(ours + "*")).wstring();
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> candidates;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        temporaries::is_named(utf8(found.cFileName), ours)) {
      candidates.emplace_back(found.cFileName);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::wstring& entry : candidates) ::DeleteFileW((folder / entry).c_str());
}

struct Temporary {
  Handle handle;
  std::filesystem::path path;
};

Result<Temporary> create_temporary(const std::filesystem::path& folder,
                                   std::string_view target_name) {
  const std::string prefix = temporaries::prefix_for(target_name);
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    std::filesystem::path path = folder / file_path(temporaries::new_name(prefix));
    // Shared for reading alone: nobody deletes or renames it but this save, through this handle.
    Handle handle(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle) return Temporary{std::move(handle), std::move(path)};
    if (::GetLastError() != ERROR_FILE_EXISTS) return last_windows_failure();
  }
  return generic_failure(EEXIST);
}

// Renames the open temporary over `target`: through its handle, so that it is never left
// unheld; where the file system does not rename that way, by name once it is closed.
std::optional<Failure> rename_over(Temporary& temporary, const std::filesystem::path& target) {
  const std::wstring full = std::filesystem::absolute(target).wstring();
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  full.copy(rename->FileName, full.size());
  if (::SetFileInformationByHandle(temporary.handle.get(), FileRenameInfo, rename,
                                   static_cast<DWORD>(buffer.size()))) {
    temporary.handle.reset();
    return std::nullopt;
  }
  temporary.handle.reset();
  if (::MoveFileExW(temporary.path.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::nullopt;
  }
  return last_windows_failure();
}

Result<void> replace(const std::string& target_text, std::optional<DWORD> existing,
                     std::string_view contents) {
  const std::filesystem::path target = file_path(target_text);
  const std::string name = path_text(target.filename());
  if (name.empty()) return generic_failure(target_text.empty() ? ENOENT : EISDIR);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
  remove_stale_temporaries(folder, name);

  Result<Temporary> temporary = create_temporary(folder, name);
  if (!temporary) return Failure{temporary.error()};
  std::optional<Failure> failed = write_all(temporary->handle.get(), contents);
  if (!failed && !::FlushFileBuffers(temporary->handle.get())) failed = last_windows_failure();
  // A read-only file would refuse to be replaced; whatever is written here stays writable.
  if (!failed && existing && (*existing & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(target.c_str(), *existing & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (!failed) failed = rename_over(*temporary, target);
  if (failed) {
    temporary->handle.reset();
    ::DeleteFileW(temporary->path.c_str());
    return std::move(*failed);
  }
  return {};
}

}  // namespace

Result<std::string> file_written_by_save(const std::string& path) {
  Result<Target> target = follow_links(path);
  if (!target) return Failure{target.error()};
  return std::move(target->path);
}

Result<void> write_file_atomically(const std::string& path, std::string_view contents,
                                   unsigned /*new_file_mode*/) {
  // A pipe is opened by name alone: opening it even to look connects to its server.
  if (is_device_path(path)) return write_into_special(path, contents);
  Result<Target> target = follow_links(path);
  if (!target) return Failure{target.error()};
  if (target->attributes && (*target->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return folder_failure(path);
  }
  // NUL, CON and the like pass for files by name.
  if (leads_to_special(target->path)) return write_into_special(target->path, contents);
  return replace(target->path, target->attributes, contents);
}

}  // namespace tarvelio
