// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own descriptions that a message carries and that differ between systems.
#pragma once

namespace tarvelio::test {

// A path that goes through a regular file as if it were a folder: the engine says so in the same
// words on every system (Windows itself would report no such path).
inline constexpr const char* kPathThroughAFile = "Not a directory";

}  // namespace tarvelio::test
