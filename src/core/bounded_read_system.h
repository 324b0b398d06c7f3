// SPDX-License-Identifier: GPL-3.0-or-later
// What each system's half of bounded_read shares: reading a regular file to its end, through the
// system's own read call.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

namespace tarvelio::bounded_read_system {

// Larger than any file that fits in memory.
inline constexpr std::size_t kWholeFile = std::numeric_limits<std::size_t>::max() / 2;

// One read of at most `size` bytes into `into`: how many were read (none at the end), or why
// none could be.
using ReadSome = std::function<Result<std::size_t>(char* into, std::size_t size)>;

// The file whose size the system gave as `declared`, read on to its end (it may have grown
// meanwhile, and not every file's size is declared) or until it holds more than `max_bytes`.
Result<std::string> read_regular(const ReadSome& read_some, std::size_t declared,
                                 std::size_t max_bytes);

}  // namespace tarvelio::bounded_read_system
