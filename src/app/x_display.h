// SPDX-License-Identifier: GPL-3.0-or-later
// Whether an X display accepts a connection, asked before Qt is touched: Qt's xcb platform
// aborts the program when it cannot connect. Only systems with X have it.
#pragma once

#include <string>

namespace tarvelio {

// False for an empty name, when libxcb is not installed, or when the display refuses.
bool x_display_reachable(const std::string& display);

}  // namespace tarvelio
