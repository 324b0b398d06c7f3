// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of large_pages. Large pages there need a privilege that ordinary users lack
// and memory set aside for them alone, so the hints for them do nothing; pages handed back are
// reset, which lets the system take them without writing them out.
#include "core/large_pages_system.h"

#include <windows.h>

namespace tarvelio::system_pages {

std::uintptr_t page_bytes() {
  static const std::uintptr_t page = [] {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    return static_cast<std::uintptr_t>(system.dwPageSize);
  }();
  return page;
}

void use_large_pages(void* /*at*/, std::size_t /*bytes*/) {}

void map_now(void* /*at*/, std::size_t /*bytes*/) {}

void hand_back(void* at, std::size_t bytes) {
  ::VirtualAlloc(at, bytes, MEM_RESET, PAGE_READWRITE);
}

}  // namespace tarvelio::system_pages
