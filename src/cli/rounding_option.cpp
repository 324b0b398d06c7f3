// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/rounding_option.h"

#include <CLI/CLI.hpp>

#include <string>

namespace tarvelio {

void add_rounding_option(CLI::App& command, Rounding& rounding, const Game& game) {
  const std::string finer(game.step_codes[0]);
  const std::string coarser(game.step_codes[1]);
  // The check runs before the callback, so only these three names reach it.
  command
      .add_option_function<std::string>(
          "--round",
          [&rounding, finer](const std::string& name) {
            rounding = name == finer    ? Rounding::thousand
                       : name == "none" ? Rounding::none
                                        : Rounding::ten_thousand;
          },
          "四舍五入方式（默认 " + coarser + "）")
      ->check(CLI::IsMember({std::string("none"), finer, coarser}));
}

}  // namespace tarvelio
