// SPDX-License-Identifier: GPL-3.0-or-later
// tarvelio-cli: the analyses of the window without a display, same engines and report texts.
// Reports go to standard output, built whole and written at once; engine progress and errors
// go to standard error as they happen.
#include "cli/cli.h"

#include <QtCore/QCoreApplication>

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string_view>

namespace {

// All of `bytes` to `fd`, however the system splits the write.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a closed or full output: nothing more can be said there
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The download's network classes wait in event loops, which need an application object.
  const QCoreApplication application(argc, argv);
  std::ostringstream report;
  const int status = tarvelio::run_cli(argc, argv, report, std::cerr);
  write_all(STDOUT_FILENO, report.view());
  return status;
}
