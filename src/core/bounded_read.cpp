// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bounded_read.h"

#include <string>

namespace tarvelio {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

}  // namespace

std::string too_large_file_text(std::size_t max_bytes) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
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
    if (n > max_bytes - bytes.size()) return Failure{too_large_file_text(max_bytes)};
    bytes.append(buffer, n);
  }
  if (in.bad()) return Failure{"读取标准输入时出错"};
  return bytes;
}

}  // namespace tarvelio
