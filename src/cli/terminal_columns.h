// SPDX-License-Identifier: GPL-3.0-or-later
// How many columns a text takes on a terminal, for the help's own padding.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvelio {

// Wide and full-width characters take two columns, every other code point one (a malformed
// sequence counts as the one U+FFFD it reads as).
std::size_t terminal_columns(std::string_view text);

}  // namespace tarvelio
