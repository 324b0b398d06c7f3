// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own descriptions that a message carries and that differ between systems.
#pragma once

namespace tarvelio::test {

// A path that goes through a regular file as if it were a folder: Windows finds no such path.
#ifdef _WIN32
inline constexpr const char* kPathThroughAFile = "No such file or directory";
#else
inline constexpr const char* kPathThroughAFile = "Not a directory";
#endif

}  // namespace tarvelio::test
