// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/ticket_input.h"

#include "core/text_utils.h"

namespace tarvelio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<std::string> read_ticket_input(const std::string& path, std::istream& standard_input,
                                      const ReadBounds& bounds) {
  std::string decoded;
  if (path == kStandardInputName) {
    // Standard input may be a person typing, so it is given all the time it takes.
    Result<std::string> bytes = read_bounded_stream(standard_input, bounds.max_bytes);
    if (!bytes) return Failure{bytes.error()};
    decoded = text::sanitize_utf8(*bytes);
  } else {
    const Result<std::string> bytes = read_bounded_file(path, bounds);
    if (!bytes) return Failure{bytes.error()};
    decoded = text::sanitize_utf8(*bytes);
  }
  if (decoded.starts_with(kByteOrderMark)) decoded.erase(0, kByteOrderMark.size());
  return decoded;
}

}  // namespace tarvelio
