// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the text of pasted tickets from a file or standard input, within the bounds every
// input of the program keeps.
#pragma once

#include "core/bounded_read.h"
#include "core/result.h"
#include "history/history_file.h"

#include <istream>
#include <string>
#include <string_view>

namespace tarvelio {

// What names standard input in place of a file.
inline constexpr std::string_view kStandardInputName = "-";

// The whole text of `path` (or of `standard_input` for "-") as UTF-8: malformed bytes become
// U+FFFD and a leading byte-order mark is dropped. Fails with the reason when it cannot be read.
Result<std::string> read_ticket_input(const std::string& path, std::istream& standard_input,
                                      const ReadBounds& bounds = kInputBounds);

}  // namespace tarvelio
