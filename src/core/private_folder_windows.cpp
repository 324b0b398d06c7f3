// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of private_folder: a folder made there takes what its parent hands down, and
// the per-user folders (%LOCALAPPDATA% and below) are their user's alone to begin with.
#include "core/private_folder.h"

#include "core/file_path.h"
#include "core/handle_windows.h"

#include <windows.h>

#include <filesystem>

namespace tarvelio {

Result<void> make_private_folders(const std::string& folder) {
  std::filesystem::path made;
  for (const auto& part : file_path(folder)) {
    made /= part;
    // A drive ("C:") or the root of one is there or cannot be made.
    if (!made.has_relative_path()) continue;
    if (::CreateDirectoryW(made.c_str(), nullptr)) continue;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return windows_failure(error);
    // Something of that name: a folder (or a link to one) will do.
    const Handle opened(::CreateFileW(made.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!opened || !::GetFileInformationByHandle(opened.get(), &information)) {
      return last_windows_failure();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return Failure{path_text(made) + " 不是文件夹"};
    }
  }
  return {};
}

}  // namespace tarvelio
