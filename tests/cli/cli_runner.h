// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the command line the two ways the tests need: in this process against string streams,
// which is quick and shows every stream exactly, and as the built program, for the few checks
// that are about the program itself (its streams, its exit status, a real pipe).
#pragma once

#include "cli/cli.h"
#include "support/child_program.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelio::test {

using CliRun = ProgramRun;

// Makes `folder` the working directory and `input` standard input for as long as it lives, as
// starting the program there with that input would.
class CliSurroundings {
 public:
  CliSurroundings(const std::filesystem::path& folder, const std::string& input)
      : previous_folder_(std::filesystem::current_path()),
        input_(input),
        previous_input_(std::cin.rdbuf(input_.rdbuf())) {
    std::filesystem::current_path(folder);
  }
  ~CliSurroundings() {
    std::cin.rdbuf(previous_input_);
    std::cin.clear();
    std::error_code ec;
    std::filesystem::current_path(previous_folder_, ec);
  }
  CliSurroundings(const CliSurroundings&) = delete;
  CliSurroundings& operator=(const CliSurroundings&) = delete;

 private:
  std::filesystem::path previous_folder_;
  std::istringstream input_;
  std::streambuf* previous_input_;
};

// The command line in this process, started in `folder` with `args` and `input` on standard input.
inline CliRun run_cli_in(const std::filesystem::path& folder, const std::vector<std::string>& args,
                         const std::string& input = {}) {
  std::vector<const char*> argv = {"tarvelio-cli"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  {
    const CliSurroundings surroundings(folder, input);
    run.status = run_cli(static_cast<int>(args.size() + 1), argv.data(), out, err);
  }
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The built program with `args`, to be started in a folder (ChildProgram::in) and run.
inline ChildProgram cli_program(const std::vector<std::string>& args) {
  return ChildProgram(TARVELIO_CLI_PATH, args);
}

// The built program, run in `folder` with `args`.
inline CliRun run_cli_program_in(const TempDir& folder, const std::vector<std::string>& args) {
  return cli_program(args).in(folder.path()).run();
}

}  // namespace tarvelio::test
