// SPDX-License-Identifier: GPL-3.0-or-later
// tarvelio-cli: the analyses of the window without a display, same engines and report texts.
// Reports go to standard output, built whole and written at once; engine progress and errors
// go to standard error as they happen.
#include "cli/cli.h"

#include "core/console_output.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Standard output's descriptor, the same on every system Qt runs on.
constexpr int kStandardOutput = 1;

// All of `bytes` to standard output, past the C++ streams: Qt's unbuffered file writes them
// whole, however the system splits the write. A closed or full output takes nothing more, and
// nothing more can be said there.
void write_report(std::string_view bytes) {
  QFile out;
  if (!out.open(kStandardOutput, QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
  out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // The download's network classes wait in event loops, which need an application object.
  const QCoreApplication application(argc, argv);
  const tarvelio::ConsoleOutput console;
#ifdef Q_OS_WIN
  // The arguments as typed, in UTF-8 like every text inside: Windows hands main() its ANSI code
  // page's version of them, which cannot hold every Chinese name.
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments()) {
    arguments.push_back(argument.toStdString());
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argv = pointers.data();
  argc = static_cast<int>(arguments.size());
#endif
  std::ostringstream report;
  const int status = tarvelio::run_cli(argc, argv, report, std::cerr);
  write_report(report.view());
  return status;
}
