// SPDX-License-Identifier: GPL-3.0-or-later
// Where the draw history is downloaded from: the one setting of the system, a built-in
// address per game (the source serves every game's file at one place) that the environment or
// the command line may replace for the run.
#pragma once

#include "core/game.h"

#include <string>
#include <string_view>

namespace tarvelio {

// Where the source serves its files.
inline constexpr std::string_view kDrawSourceFolder = "https://data.17500.cn/";
inline constexpr std::string_view kDefaultDrawSourceUrl = "https://data.17500.cn/7xc_asc.txt";
inline constexpr const char* kDrawSourceUrlVariable = kQxcGame.source_url_variable.data();

// The built-in address of the game's file.
std::string default_draw_source_url(const Game& game);

// The draw source URL of this run for `game`: `given` (from the command line) when not empty,
// otherwise the game's environment variable (TARVELIO_SOURCE_URL for 七星彩) when set and not
// empty, otherwise the built-in address.
std::string draw_source_url(std::string_view given = {}, const Game& game = kQxcGame);

}  // namespace tarvelio
