// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of large_pages: madvise.
#include "core/large_pages_system.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tarvelio::system_pages {

// Hands page ranges to madvise and ignores its result, so a refusal goes unreported. The page size
// is asked for once and kept; callers need it because madvise wants a page-aligned start.
std::uintptr_t page_bytes() {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void use_large_pages(void* at, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  madvise(at, bytes, MADV_HUGEPAGE);
#else
  (void)at;
  (void)bytes;
#endif
}

void map_now(void* at, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  madvise(at, bytes, MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)bytes;
#endif
}

// Unlike the hints above, this discards content, so callers must be done with it.
void hand_back(void* at, std::size_t bytes) { madvise(at, bytes, MADV_DONTNEED); }

}  // namespace tarvelio::system_pages
