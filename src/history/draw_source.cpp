// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_source.h"

#include <cstdlib>

namespace tarvelio {

std::string default_draw_source_url(const Game& game) {
  // The folder already ends in a slash, so the file name follows directly.
  return std::string(kDrawSourceFolder) + std::string(game.source_file);
}

std::string draw_source_url(std::string_view given, const Game& game) {
  if (!given.empty()) return std::string(given);
  // getenv needs a null-terminated name, which this copy guarantees.
  const std::string variable(game.source_url_variable);
  const char* from_environment = std::getenv(variable.c_str());
  // Null must be ruled out before the dereference; returning copies the text out of the
  // environment's storage.
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return default_draw_source_url(game);
}

}  // namespace tarvelio
