// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program the way the tests need on any system, through QProcess: with its arguments as
// given (no shell), in a folder, with standard input from bytes or a file, its environment
// changed, and its two output streams caught apart, together or not at all. Several may run at
// once; each is killed and reaped should the test leave it running.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

namespace tarvelio::test {

#ifdef __linux__
// Another user for the tests that need one: user and group 65534 (nobody).
inline constexpr unsigned kOtherUser = 65534;
#endif

struct ProgramRun {
  int status = -1;  // the exit status; -1 when it did not exit by itself (crashed, killed)
  std::string out;
  std::string err;
  bool crashed = false;    // ended by a signal or a fault, the test's kill included
  bool timed_out = false;  // killed by finish() once its time was up
};

class ChildProgram {
 public:
  ChildProgram(std::string program, std::vector<std::string> args)
      : environment_(QProcessEnvironment::systemEnvironment()) {
    process_.setProgram(QString::fromStdString(program));
    QStringList list;
    for (const std::string& arg : args) list.push_back(QString::fromStdString(arg));
    process_.setArguments(list);
  }
  ~ChildProgram() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(-1);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  ChildProgram& in(const std::filesystem::path& folder) {
    process_.setWorkingDirectory(QString::fromStdString(folder.string()));
    return *this;
  }
  ChildProgram& with_input(std::string bytes) {
    input_ = std::move(bytes);
    return *this;
  }
  // Standard input read from `path`, as a shell's `< path` gives it.
  ChildProgram& with_input_file(const std::filesystem::path& path) {
    process_.setStandardInputFile(QString::fromStdString(path.string()));
    return *this;
  }
  ChildProgram& with_variable(const std::string& name, const std::string& value) {
    environment_.insert(QString::fromStdString(name), QString::fromStdString(value));
    return *this;
  }
  ChildProgram& without_variable(const std::string& name) {
    environment_.remove(QString::fromStdString(name));
    return *this;
  }
  // Standard error into standard output, in the order written, as `2>&1` gives it.
  ChildProgram& output_merged() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    merged_ = true;
    return *this;
  }
  ChildProgram& output_discarded() {
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    discarded_ = true;
    return *this;
  }
#ifdef __linux__
  // As kOtherUser, switched to with setpriv, which only root may do.
  ChildProgram& as_other_user() {
    QStringList args = {QStringLiteral("--reuid=%1").arg(kOtherUser),
                        QStringLiteral("--regid=%1").arg(kOtherUser),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), process_.program()};
    process_.setArguments(args + process_.arguments());
    process_.setProgram(QStringLiteral("setpriv"));
    return *this;
  }
#endif
#ifndef _WIN32
  // Runs in the child between fork and exec, for what only POSIX systems set up there (resource
  // limits, signal dispositions).
  ChildProgram& in_child(std::function<void()> setup) {
    process_.setChildProcessModifier(std::move(setup));
    return *this;
  }
#endif

  // Throws when the program cannot be started.
  ChildProgram& start() {
    process_.setProcessEnvironment(environment_);
    process_.start(QIODevice::ReadWrite);
    if (!process_.waitForStarted(-1)) {
      throw std::runtime_error("cannot start " + process_.program().toStdString() + ": " +
                               process_.errorString().toStdString());
    }
    if (input_) process_.write(input_->data(), static_cast<qint64>(input_->size()));
    process_.closeWriteChannel();
    return *this;
  }

  qint64 pid() const { return process_.processId(); }
  void kill() { process_.kill(); }

  // Waits for the end, killing the program once `limit` has passed.
  ProgramRun finish(std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    ProgramRun run;
    if (!process_.waitForFinished(static_cast<int>(limit.count()))) {
      run.timed_out = process_.state() != QProcess::NotRunning;
      process_.kill();
      process_.waitForFinished(-1);
    }
    if (!discarded_) {
      run.out = process_.readAllStandardOutput().toStdString();
      if (!merged_) run.err = process_.readAllStandardError().toStdString();
    }
    run.crashed = process_.exitStatus() == QProcess::CrashExit;
    if (!run.crashed) run.status = process_.exitCode();
    return run;
  }

  ProgramRun run(std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    return start().finish(limit);
  }

  // The signal that ended the program, on systems that have signals; 0 when it exited.
  int end_signal() const {
    return process_.exitStatus() == QProcess::CrashExit ? process_.exitCode() : 0;
  }

 private:
  QProcess process_;
  QProcessEnvironment environment_;
  std::optional<std::string> input_;
  bool merged_ = false;
  bool discarded_ = false;
};

#ifdef __linux__
// Empty when the tests may run programs as kOtherUser, else why not.
inline std::string why_no_other_user() {
  if (::geteuid() != 0) return "running a program as another user needs root";
  if (ChildProgram("true", {}).as_other_user().output_discarded().run().status != 0) {
    return "setpriv cannot switch to user 65534 here";
  }
  return {};
}
#endif

}  // namespace tarvelio::test
