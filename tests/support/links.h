// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links that tests plant where the program writes. Under Wine none can be made:
// CreateSymbolicLinkW reports success and leaves nothing, and mingw's std::filesystem has no
// create_symlink on Windows at all; a test that needs a link says so and skips there.
#pragma once

#include "support/temp_dir.h"
#include "support/under_wine.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvelio::test {

// Why no symbolic link can be made here; empty where they can.
inline std::string why_no_symlinks() {
  if (under_wine()) return "Wine makes no symbolic links (CreateSymbolicLinkW leaves nothing)";
  return "";
}

// A link at `link` to `target` (a file or a folder, or nothing yet).
inline void make_symlink(const FileName& target, const FileName& link) {
#ifdef _WIN32
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (std::filesystem::is_directory(target.path())) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (!::CreateSymbolicLinkW(link.path().c_str(), target.path().c_str(), flags)) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "CreateSymbolicLinkW");
  }
#else
  std::filesystem::create_symlink(target.path(), link.path());
#endif
}

}  // namespace tarvelio::test
