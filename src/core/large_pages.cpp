// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/large_pages.h"

#include "core/large_pages_system.h"

#include <cstdint>

namespace tarvelio {

namespace {

constexpr std::uintptr_t round_down(std::uintptr_t bytes, std::uintptr_t unit) {
  return bytes & ~(unit - 1);
}
constexpr std::uintptr_t round_up(std::uintptr_t bytes, std::uintptr_t unit) {
  return round_down(bytes + unit - 1, unit);
}

void* address(std::uintptr_t at) { return reinterpret_cast<void*>(at); }

}  // namespace

std::size_t mapped_capacity(std::size_t bytes) {
  return bytes < kLargePageBytes ? bytes : bytes + kLargePageBytes;
}

void map_ahead(void* data, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = round_up(begin, kLargePageBytes);
  const std::uintptr_t last = round_down(begin + bytes, kLargePageBytes);
  if (data == nullptr || last <= first) return;
  // Both calls are hints: where the system declines, pages come one fault at a time as usual.
  system_pages::use_large_pages(address(first), last - first);
  // Before the first boundary (up to 2 MiB: an allocation seldom starts on one) only small pages
  // fit, and they are written first; mapped in one call they cost no fault each.
  const std::uintptr_t head = round_up(begin, system_pages::page_bytes());
  if (first > head) system_pages::map_now(address(head), first - head);
}

void release_pages(void* data, std::size_t bytes) {
  if (data == nullptr) return;
  const std::uintptr_t page = system_pages::page_bytes();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = round_up(begin, page);
  const std::uintptr_t last = round_down(begin + bytes, page);
  if (last > first) system_pages::hand_back(address(first), last - first);
}

}  // namespace tarvelio
