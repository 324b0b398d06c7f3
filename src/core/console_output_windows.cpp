// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of console_output: the console's output code page, and the C runtime's text
// mode turned off, which would otherwise write CR LF for every LF into files and pipes too.
#include "core/console_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace tarvelio {

ConsoleOutput::ConsoleOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Without a console there is no code page to set, and none is changed.
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    previous_code_page_ = current;
  }
}

ConsoleOutput::~ConsoleOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (previous_code_page_ != 0) ::SetConsoleOutputCP(previous_code_page_);
}

}  // namespace tarvelio
