// SPDX-License-Identifier: GPL-3.0-or-later
// The --round option that every command that counts differences takes: none, thousand or
// ten-thousand.
#pragma once

#include "core/rounding.h"

namespace CLI {
class App;
}

namespace tarvelio {

// Adds --round to `command`; a value given is read into `rounding`, which otherwise keeps its
// own value (the window's default, ten-thousand).
void add_rounding_option(CLI::App& command, Rounding& rounding);

}  // namespace tarvelio
