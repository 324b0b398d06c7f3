// SPDX-License-Identifier: GPL-3.0-or-later
// Folders that only their owner may enter from the moment they exist, for the per-user data.
// Not QDir::mkpath nor std::filesystem::create_directories: both make every folder with the
// umask's mode, which could only be narrowed afterwards while the folder stands open, and QDir
// gives no reason when it fails; this unit holds the mechanism alone (the Linux half in
// private_folder_posix.cpp), so that another system's half can go beside it.
#pragma once

#include "core/result.h"

#include <string>

namespace tarvelio {

// `mkdir -p` with mode 0700 (less the umask) for every folder it makes; folders that exist keep
// their mode, and a link to a folder will do for one. A failure holds the system's description,
// or says which part of the path is not a folder.
Result<void> make_private_folders(const std::string& folder);

}  // namespace tarvelio
