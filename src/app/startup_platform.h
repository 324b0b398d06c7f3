// SPDX-License-Identifier: GPL-3.0-or-later
// What the window program's start-up does differently on each system: which of Qt's platforms
// can open, the install hints of the facility check, where the console lines go, and how a
// start-up that cannot go on lets its report be read. Each system's half is in
// startup_platform_<system>.cpp.
#pragma once

#include "core/environment.h"

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// Qt's platform `name` (an entry of QT_QPA_PLATFORM without its options) can open here.
bool platform_usable(std::string_view name, const EnvironmentLookup& environment);

// The platform Qt picks when QT_QPA_PLATFORM is not set can open here.
bool default_platform_usable(const EnvironmentLookup& environment);

// The facility check's install hints (whole console lines) and names on this system.
std::vector<std::string> tls_install_hints();
std::string window_system_facility_name();
std::vector<std::string> window_system_install_hints();

// What the system needs before the facility check. Nothing on Linux, where the standard streams
// are already the terminal's and Qt's plugins are the system's. On Windows the window program
// has no console of its own: its console lines go to the console it was started from, if any;
// and Qt is told to look for its plugins (tls, platforms, styles) in the program's folder, where
// the portable folder keeps them, which it would only do once the application object exists:
// the TLS check comes before that.
void prepare_startup();

// After the report of a start-up that cannot go on has been printed to `out`: on Linux the
// prompt "\n按回车键退出..." and a wait for Enter on `in`; on Windows, where a program started
// from the menu has no console, a message box titled `title` with the report.
void let_failure_be_read(std::istream& in, std::ostream& out, const std::string& title,
                         const std::string& report);

}  // namespace tarvelio
