// SPDX-License-Identifier: GPL-3.0-or-later
// Local wall-clock time as the exports, reports and backup names show it.
#pragma once

#include "core/date.h"

#include <ctime>
#include <string>

namespace tarvelio {

// "YYYY-MM-DD HH:MM:SS", 24-hour clock, every field zero-filled, in local time.
std::string format_local_time(std::time_t when);

// The same for the present moment.
std::string local_time_now();

// "YYYYMMDD-HHMMSS" in local time, for a file name.
std::string local_time_stamp(std::time_t when);

// The local calendar day at `when`.
Date local_date(std::time_t when);

}  // namespace tarvelio
