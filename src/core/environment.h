// SPDX-License-Identifier: GPL-3.0-or-later
// Environment variables read through a seam, so that a check of them can be given a table.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarvelio {

// Reads an environment variable; absent and empty are both "not set".
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment, as UTF-8.
std::optional<std::string> process_environment(const char* name);

}  // namespace tarvelio
