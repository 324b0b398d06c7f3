// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file writes that never leave a half-written file behind: the text goes to a temporary
// file beside the target, is flushed to disk, and then renamed over the target.
// Not QSaveFile: it follows every symbolic link, one that another user planted in /tmp too, where
// this keeps the kernel's protected-symlinks rule below and gives every file it writes its
// owner's read and write; it holds the mechanism alone (the Linux half in atomic_file_posix.cpp),
// so that another system's half can go beside it.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace tarvelio {

// Succeeds when `path` now holds exactly `contents`. On failure the previous file (if any) is
// untouched, the temporary file is removed and the failure holds the system's description (or
// says that the path is a folder, or names the link it refused).
//
// A symbolic link stays a link: the file it leads to is replaced (a dangling link gets that file
// created). In a folder that everyone may write to and that has the sticky bit (like /tmp), a
// link is followed only when it belongs to this user (the effective one) or to the folder's
// owner, as the kernel's protected-symlinks rule has it for the links it follows: one that
// another user planted there is refused. A FIFO, device or other special file is written into as
// it is, without a temporary file, so that /dev/stdout and /dev/null work.
//
// A replaced file keeps its permission bits (minus set-user-ID, set-group-ID and sticky) and,
// where allowed, its owner; a new file gets `new_file_mode` (permission bits, 0644 and the like)
// less the umask. Either way its owner's
// read and write permission is added: every file written here, the history above all, can be
// read and written again by its owner, whatever mode it had. Temporary files left by an
// interrupted save of the same target are removed.
Result<void> write_file_atomically(const std::string& path, std::string_view contents,
                                   unsigned new_file_mode = 0666);

// The file that write_file_atomically(path, …) replaces or creates: `path` itself, or where the
// links of its last component lead, each followed under the rule above. A failure when a link is
// refused, cannot be read or leads on too long.
Result<std::string> file_written_by_save(const std::string& path);

}  // namespace tarvelio
