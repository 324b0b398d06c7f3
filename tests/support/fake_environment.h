// SPDX-License-Identifier: GPL-3.0-or-later
// An environment given as a table, for code that reads its variables through an
// EnvironmentLookup, so that a test never touches the real one.
#pragma once

#include "core/environment.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tarvelio::test {

// A variable missing from `variables`, or empty there, is unset.
inline EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

}  // namespace tarvelio::test
