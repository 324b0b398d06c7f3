// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bounded_read.h"

#include "core/bounded_read_system.h"
#include "core/large_pages.h"

#include <algorithm>
#include <string>

namespace tarvelio {

namespace {

// Both readers gather input into one string and stop with a failure once it exceeds the cap. The
// stream reader goes through a fixed buffer; the regular-file reader sizes the string from the
// declared length and lets the system's callback write straight into it.
constexpr std::size_t kChunk = std::size_t{1} << 16;

}  // namespace

std::string too_large_file_text(std::size_t max_bytes) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  // Whole megabytes only: 2097152 gives 2 MB, while 1572864 is given in bytes.
  if (max_bytes >= kMegabyte && max_bytes % kMegabyte == 0) {
    return "文件过大（超过" + std::to_string(max_bytes / kMegabyte) + " MB）";
  }
  return "文件过大（超过" + std::to_string(max_bytes) + "字节）";
}

Result<std::string> read_bounded_stream(std::istream& in, std::size_t max_bytes) {
  std::string bytes;
  char buffer[kChunk];
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto n = static_cast<std::size_t>(in.gcount());
    // The subtraction cannot wrap, since earlier passes kept the size within the cap.
    if (n > max_bytes - bytes.size()) return Failure{too_large_file_text(max_bytes)};
    bytes.append(buffer, n);
  }
  // The end of input also sets failbit, so only badbit counts as an error.
  if (in.bad()) return Failure{"读取标准输入时出错"};
  return bytes;
}

namespace bounded_read_system {

// Straight into the text, in one read when the size holds.
Result<std::string> read_regular(const ReadSome& read_some, std::size_t declared,
                                 std::size_t max_bytes) {
  if (declared > max_bytes) return Failure{too_large_file_text(max_bytes)};
  std::string bytes;
  // One byte more than declared: a read that fills it shows that the file has grown.
  bytes.reserve(mapped_capacity(declared + 1));
  map_ahead(bytes.data(), bytes.capacity());
  bytes.resize(declared + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > max_bytes) return Failure{too_large_file_text(max_bytes)};
      // Doubles, growing by at least a chunk: 1 becomes 65537. Stopping at one past the cap leaves
      // room to detect excess.
      bytes.resize(std::min(max_bytes + 1, got + std::max(got, kChunk)));
    }
    const Result<std::size_t> n = read_some(bytes.data() + got, bytes.size() - got);
    if (!n) return Failure{n.error()};
    if (*n == 0) break;
    got += *n;
  }
  if (got > max_bytes) return Failure{too_large_file_text(max_bytes)};
  bytes.resize(got);
  return bytes;
}

}  // namespace bounded_read_system

}  // namespace tarvelio
