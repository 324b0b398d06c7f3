// SPDX-License-Identifier: GPL-3.0-or-later
// Large pages for the few large buffers (a history's text, its records, their sequence numbers):
// on virtual machines, first touching fresh memory one small page at a time costs more than
// reading and parsing a large history. And pages handed back from a buffer that is being emptied,
// so that a list moved into another one piece by piece never holds both in memory.
// Neither has a Qt class or a standard call: both are hints to the system's memory manager, which
// this unit holds alone (the system's half in large_pages_posix.cpp), so that another system's
// half can go beside it.
#pragma once

#include <cstddef>
#include <vector>

namespace tarvelio {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// What to allocate for `bytes` of content so that the content ends before the block's last
// large-page boundary: what lies past it can only have small pages and is then never touched.
// Small sizes are returned as they are.
std::size_t mapped_capacity(std::size_t bytes);

// Asks the system to back the whole large-page stretches of [data, data + bytes) with large
// pages and maps the small pages before the first of them at once. Call it after allocating and
// before writing; it changes no content and does nothing for buffers under two large pages or
// where the system offers none.
void map_ahead(void* data, std::size_t bytes);

// Reserves room for at least `count` elements in the empty `items`, on large pages.
template <typename T>
void reserve_mapped(std::vector<T>& items, std::size_t count) {
  items.reserve(mapped_capacity(count * sizeof(T)) / sizeof(T));
  map_ahead(items.data(), items.capacity() * sizeof(T));
}

// Hands the whole pages of [data, data + bytes) back to the system. Nothing may live there: what
// they held is lost, and a page handed back is mapped again, zeroed, only if it is written. Does
// nothing where the system offers no such call.
void release_pages(void* data, std::size_t bytes);

}  // namespace tarvelio
