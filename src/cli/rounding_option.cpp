// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/rounding_option.h"

#include <CLI/CLI.hpp>

#include <string>

namespace tarvelio {

void add_rounding_option(CLI::App& command, Rounding& rounding) {
  // The check runs before the callback, so only these three names reach it.
  command
      .add_option_function<std::string>(
          "--round",
          [&rounding](const std::string& name) {
            rounding = name == "thousand" ? Rounding::thousand
                       : name == "none"   ? Rounding::none
                                          : Rounding::ten_thousand;
          },
          "四舍五入方式（默认 ten-thousand）")
      ->check(CLI::IsMember({"none", "thousand", "ten-thousand"}));
}

}  // namespace tarvelio
