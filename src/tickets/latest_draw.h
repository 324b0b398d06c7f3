// SPDX-License-Identifier: GPL-3.0-or-later
// The newest draw in a body fetched from the draw source, as the prize-check dialog puts it into
// its draw entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelio {

struct LatestDraw {
  std::string issue;      // the line's first field, as written
  std::string formatted;  // fields 3 to 8 written together, "+", field 9: "762913+11"
};

// The last line of `body` with nine or more fields, not blank and not a "#" comment; the source
// lists draws oldest first. The fields are taken as the text they are, unchecked. `body` is
// the raw response: bytes that are not valid UTF-8 read as U+FFFD.
std::optional<LatestDraw> read_latest_draw(std::string_view body);

}  // namespace tarvelio
