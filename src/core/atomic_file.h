// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file writes that never leave a half-written file behind: the text goes to a temporary
// file beside the target, is flushed to disk, and then renamed over the target.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace tarvelio {

// Succeeds when `path` now holds exactly `contents`. On failure the previous file (if any) is
// untouched, the temporary file is removed and the failure holds the system's description (or
// says that the path is a folder).
//
// A symbolic link stays a link: the file it leads to is replaced (a dangling link gets that file
// created). A FIFO, device or other special file is written into as it is, without a temporary
// file, so that /dev/stdout and /dev/null work. A replaced file keeps its permission bits (minus
// set-user-ID, set-group-ID and sticky) and, where allowed, its owner; a new file gets 0666 less
// the umask. Temporary files left by an interrupted save of the same target are removed.
Result<void> write_file_atomically(const std::string& path, std::string_view contents);

}  // namespace tarvelio
