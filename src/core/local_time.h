// SPDX-License-Identifier: GPL-3.0-or-later
// Local wall-clock time as the exports and reports show it.
#pragma once

#include <ctime>
#include <string>

namespace tarvelio {

// "YYYY-MM-DD HH:MM:SS", 24-hour clock, every field zero-filled, in local time.
std::string format_local_time(std::time_t when);

// The same for the present moment.
std::string local_time_now();

}  // namespace tarvelio
