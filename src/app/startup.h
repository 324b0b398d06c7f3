// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the window program: the check that the HTTP client and a windowing system can be
// used (before Qt is touched, since Qt aborts without a display), the --user-data option, and the
// reports of a start-up that cannot go on (startup_platform.h has what differs between systems).
#pragma once

#include "core/environment.h"
#include "core/user_data_dir.h"

#include <exception>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tarvelio {

struct MissingFacility {
  std::string name;
  std::vector<std::string> install_hints;  // whole console lines
};

// Qt's network module has a TLS backend to speak https with (the download's http needs nothing
// more).
bool http_client_usable();

// Qt will find a platform it can open: QT_QPA_PLATFORM as set (a platform that needs no
// display, or xcb/wayland with one), otherwise the system's own (on Linux a Wayland display or
// an X display that accepts a connection; Windows always has its desktop).
bool window_system_usable(const EnvironmentLookup& environment = process_environment);

// The facilities that cannot be used, HTTP client first.
std::vector<MissingFacility> missing_facilities(
    const EnvironmentLookup& environment = process_environment);

// True when nothing is missing. Otherwise prints the missing facilities with install hints,
// lets the report be read (let_failure_be_read: waits for Enter on `in`, or on Windows shows it
// in a message box) and returns false.
bool check_dependencies(std::istream& in, std::ostream& out,
                        const EnvironmentLookup& environment = process_environment);

// "{headline}{message}", a diagnostic trace naming the stage and the failure's type, then lets
// the report be read as check_dependencies does.
void report_startup_failure(std::istream& in, std::ostream& out, const std::string& headline,
                            const std::string& stage, const std::exception& failure);

// Removes every --user-data from the arguments (before Qt reads them) and says whether there was
// one: the window then works in the per-user data folder.
bool take_user_data_option(int& argc, char** argv);

// The prompt "\n按回车键退出..." and the wait for Enter (or the end of the input).
void wait_for_enter(std::istream& in, std::ostream& out);

}  // namespace tarvelio
