// SPDX-License-Identifier: GPL-3.0-or-later
// Large pages for large buffers: a history of a million draws is over a hundred megabytes of
// records, and on many systems (virtual machines above all) first touching fresh memory page by
// page costs more than reading and parsing the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvelio {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Asks the system to back the whole 2 MiB-aligned stretches of [data, data + bytes) with large
// pages when they are first touched, and maps the small pages before the first of them at once.
// Call it after allocating and before writing; it changes no content and does nothing for small
// buffers or where large pages are not offered.
void advise_large_pages(const void* data, std::size_t bytes);

// What to reserve for `count` elements of `element_size` bytes so that the last of them ends
// before the buffer's last large-page boundary: the part past it, which could only have small
// pages, is then never touched. Small counts are returned as they are.
std::size_t large_page_capacity(std::size_t count, std::size_t element_size);

// Reserves room for `count` elements in the empty `items`, all of which can have large pages.
template <typename T>
void reserve_on_large_pages(std::vector<T>& items, std::size_t count) {
  items.reserve(large_page_capacity(count, sizeof(T)));
  advise_large_pages(items.data(), items.capacity() * sizeof(T));
}

// Bytes that are not initialised, in one block that starts on a large-page boundary when it is
// large, so that all of it can have large pages.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Throws std::bad_alloc when there is no memory for it.
  explicit ByteBuffer(std::size_t size);

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_.get(), size_}; }
  // Keeps only the first `size` bytes (no more than there are).
  void shrink(std::size_t size);

 private:
  struct Free {
    void operator()(char* data) const;
  };
  std::unique_ptr<char[], Free> data_;
  std::size_t size_ = 0;
};

}  // namespace tarvelio
