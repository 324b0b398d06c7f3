// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_source.h"

#include <cstdlib>

namespace tarvelio {

std::string draw_source_url(std::string_view given) {
  if (!given.empty()) return std::string(given);
  const char* from_environment = std::getenv(kDrawSourceUrlVariable);
  // getenv returns null for an unset variable, so the null test must come first; reading a
  // character through null would be undefined.
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return std::string(kDefaultDrawSourceUrl);
}

}  // namespace tarvelio
