// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that measure rather than predict: odds, backtest and stats.
#pragma once

#include "workflow/study_tasks.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace tarvelio {

class StudyCommands {
 public:
  // Adds the three commands and their options to `app`.
  explicit StudyCommands(CLI::App& app);
  ~StudyCommands();
  StudyCommands(const StudyCommands&) = delete;
  StudyCommands& operator=(const StudyCommands&) = delete;

  // After parsing: whether one of them was given.
  bool parsed() const;

  // Whether one of them was given --json, also when the command line failed to parse after it.
  bool json_asked() const;

  // Runs the one given, reading the history file at `history` when it needs draws; the exit
  // status (0 done, 1 not done).
  int run(const std::string& history, TaskSink& sink, std::ostream& err) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvelio
