// SPDX-License-Identifier: GPL-3.0-or-later
// Where the draw history is downloaded from: the one setting of the system, a built-in
// address that the environment or the command line may replace for the run.
#pragma once

#include <string>
#include <string_view>

namespace tarvelio {

inline constexpr std::string_view kDefaultDrawSourceUrl = "https://data.17500.cn/7xc_asc.txt";
inline constexpr const char* kDrawSourceUrlVariable = "TARVELIO_SOURCE_URL";

// The draw source URL of this run: `given` (from the command line) when not empty, otherwise
// the environment variable TARVELIO_SOURCE_URL when set and not empty, otherwise the default.
std::string draw_source_url(std::string_view given = {});

}  // namespace tarvelio
