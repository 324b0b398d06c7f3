// SPDX-License-Identifier: GPL-3.0-or-later
// Large pages for large buffers: a history of a million draws is over a hundred megabytes of
// records, and on many systems (virtual machines above all) first touching fresh memory page by
// page costs more than reading and parsing the file.
#pragma once

#include <cstddef>

namespace tarvelio {

// Asks the system to back the whole 2 MiB-aligned stretches of [data, data + bytes) with large
// pages when they are first touched. Call it after allocating and before writing; it changes
// no content and does nothing for small buffers or where large pages are not offered.
void advise_large_pages(const void* data, std::size_t bytes);

}  // namespace tarvelio
