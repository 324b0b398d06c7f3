// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvelio {

namespace {

constexpr std::uintptr_t round_down(std::uintptr_t bytes, std::uintptr_t unit) {
  return bytes & ~(unit - 1);
}
constexpr std::uintptr_t round_up(std::uintptr_t bytes, std::uintptr_t unit) {
  return round_down(bytes + unit - 1, unit);
}

}  // namespace

std::size_t mapped_capacity(std::size_t bytes) {
  return bytes < kLargePageBytes ? bytes : bytes + kLargePageBytes;
}

void map_ahead(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = round_up(begin, kLargePageBytes);
  const std::uintptr_t last = round_down(begin + bytes, kLargePageBytes);
  if (data == nullptr || last <= first) return;
  // Both calls are hints: where the system declines, pages come one fault at a time as usual.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  // Before the first boundary (up to 2 MiB: an allocation seldom starts on one) only small pages
  // fit, and they are written first; mapped in one call they cost no fault each.
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t head = round_up(begin, page);
  if (first > head) madvise(reinterpret_cast<void*>(head), first - head, MADV_POPULATE_WRITE);
#endif
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tarvelio
