// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole input file with bounds: never more than a cap, whatever the file is, and never
// waiting forever on a pipe. Devices, folders and other files that have no end are refused.
// Not QFile: opening and reading a FIFO through it waits as long as the writer does, and nothing
// there caps a device that never ends; this unit holds the mechanism alone (the Linux half in
// bounded_read_posix.cpp), so that another system's half can go beside it.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstddef>
#include <istream>
#include <string>

namespace tarvelio {

struct ReadBounds {
  // A file with more bytes than this fails, also when its size is not known beforehand.
  std::size_t max_bytes = 0;
  // For a pipe: how long to wait for its first bytes, and for more after each chunk.
  std::chrono::milliseconds wait{10'000};
};

// The bytes of the file at `path`: a regular file or a pipe (FIFO). Fails with a Chinese
// reason (or the system's description when it cannot be opened or read) for any other kind of
// file, a file over the cap and a pipe that stays silent beyond the wait.
Result<std::string> read_bounded_file(const std::string& path, const ReadBounds& bounds);

struct RegularFile {
  std::string bytes;
  unsigned permissions = 0;  // its permission bits (0644 and the like)
};

// The whole of the regular file at `path`, read to its end however it grows meanwhile, and the
// permission bits of the file opened. Anything else (a FIFO put in its place since it was looked
// at, say) is refused without waiting on it; a failure holds the system's description.
Result<RegularFile> read_regular_file(const std::string& path);

// All of `in` (standard input, say), which may wait as long as its writer takes; fails when it
// holds more than `max_bytes` or cannot be read.
Result<std::string> read_bounded_stream(std::istream& in, std::size_t max_bytes);

// The reason given for a file over `max_bytes`.
std::string too_large_file_text(std::size_t max_bytes);

}  // namespace tarvelio
