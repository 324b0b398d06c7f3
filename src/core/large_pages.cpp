// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/large_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvelio {

namespace {

constexpr std::uintptr_t round_down(std::uintptr_t bytes) { return bytes & ~(kLargePageBytes - 1); }
constexpr std::uintptr_t round_up(std::uintptr_t bytes) {
  return round_down(bytes + kLargePageBytes - 1);
}

}  // namespace

void advise_large_pages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = round_up(begin);
  const std::uintptr_t last = round_down(begin + bytes);
  // Only a hint: when the system declines, the memory is simply backed by small pages.
  if (data != nullptr && last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // What comes before the first boundary (up to 2 MiB: an allocation seldom starts on one) can
    // only have small pages, and it is written first. Mapped in one call, its pages cost no
    // fault each, which on a virtual machine is most of their price. Older systems refuse the
    // call, and the pages then come one fault at a time as before.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t head = (begin + page - 1) & ~(page - 1);
    if (first > head) madvise(reinterpret_cast<void*>(head), first - head, MADV_POPULATE_WRITE);
#endif
  }
#else
  (void)data;
  (void)bytes;
#endif
}

std::size_t large_page_capacity(std::size_t count, std::size_t element_size) {
  if (element_size == 0 || count * element_size < kLargePageBytes) return count;
  return count + (kLargePageBytes + element_size - 1) / element_size;
}

void ByteBuffer::Free::operator()(char* data) const { std::free(data); }

ByteBuffer::ByteBuffer(std::size_t size) : size_(size) {
  void* block = nullptr;
  if (size >= kLargePageBytes) {
    const std::size_t whole = round_up(size);
    block = std::aligned_alloc(kLargePageBytes, whole);
    advise_large_pages(block, whole);
  } else {
    block = std::malloc(std::max<std::size_t>(size, 1));
  }
  if (block == nullptr) throw std::bad_alloc();
  data_.reset(static_cast<char*>(block));
}

void ByteBuffer::shrink(std::size_t size) { size_ = std::min(size, size_); }

}  // namespace tarvelio
