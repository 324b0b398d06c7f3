// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of console_output: the terminal takes UTF-8 as it is.
#include "core/console_output.h"

namespace tarvelio {

ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

}  // namespace tarvelio
