// SPDX-License-Identifier: GPL-3.0-or-later
// What each system's half of large_pages gives it: the bare hints, each doing nothing where the
// system has no such call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelio::system_pages {

// The size of a small page.
std::uintptr_t page_bytes();

// Asks for large pages behind [at, at + bytes), which starts and ends on large-page boundaries.
void use_large_pages(void* at, std::size_t bytes);

// Maps the small pages of [at, at + bytes) for writing at once.
void map_now(void* at, std::size_t bytes);

// Lets go of the pages of [at, at + bytes), whose content is lost.
void hand_back(void* at, std::size_t bytes);

}  // namespace tarvelio::system_pages
