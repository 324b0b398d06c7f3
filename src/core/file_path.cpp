// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_path.h"

#include <cstddef>
#include <utility>

namespace tarvelio {

std::filesystem::path file_path(std::string_view utf8) {
  // The char8_t view is what makes the path constructor read the bytes as UTF-8.
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string with_native_line_ends(std::string text) {
#ifdef _WIN32
  std::string native;
  // Room for one added CR per 32 bytes; shorter lines only cost a reallocation.
  native.reserve(text.size() + text.size() / 32);
  // "a\nb\r\n" becomes "a\r\nb\r\n"; a lone CR is copied unchanged, and an LF at index 0 has no
  // predecessor to look at.
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A CR LF already there stays one line end.
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) native += '\r';
    native += text[at];
  }
  return native;
#else
  return text;
#endif
}

}  // namespace tarvelio
