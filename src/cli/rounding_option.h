// SPDX-License-Identifier: GPL-3.0-or-later
// The --round option that every command that counts differences takes: none, thousand or
// ten-thousand.
#pragma once

#include "core/game.h"
#include "core/rounding.h"

namespace CLI {
class App;
}

namespace tarvelio {

// Adds --round to `command`, named by the steps of `game` (七星彩 none, thousand, ten-thousand);
// a value given is read into `rounding`, which otherwise keeps its own value (the window's
// default, the coarser step).
void add_rounding_option(CLI::App& command, Rounding& rounding, const Game& game = kQxcGame);

}  // namespace tarvelio
