// SPDX-License-Identifier: GPL-3.0-or-later
// The study commands, those that measure rather than predict: one table of them (name, help,
// options, task), from which the parser's subcommands are made and the tests learn which exist.
#pragma once

#include "analysis/trend_table.h"
#include "core/result.h"
#include "workflow/study_tasks.h"

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace tarvelio {

// The options a study command may take, each read into its own field of the request.
enum class StudyOption {
  steps,        // --steps: backtest steps
  period,       // --period: the window's period field
  rounding,     // --round: none, thousand or ten-thousand, with its own help
  condition,    // --condition: the window's count condition field
  max,          // --max: the window's maximum field
  seed,         // --seed: the seed of the rounding's random suffixes
  from,         // --from: the first issue a list shows
  to,           // --to: the last issue a list shows
  date_from,    // --date-from: the first date a list shows
  date_to,      // --date-to: the last date a list shows
  pattern,      // --pattern: the number pattern a list's draws fit
  csv,          // --csv: the list as the window's CSV export, on standard output
  draws,        // --period: a number of the newest draws, at least 1 (the trend's own period)
  period_from,  // --from: the first date a window covers
  period_to,    // --to: the last date a window covers
  gaps,         // --gaps: only the issues missing inside each year
};

struct StudyOptionRow {
  StudyOption option;
  std::string_view help;  // empty for --round, whose help is the same everywhere
};

// What a command's task is given: the history's draws (none unless the command needs them), the
// options as read, and the form of the report.
struct StudyInput {
  const DrawList& draws;
  const BacktestRequest& request;
  ReportForm form;
  const DrawFilterFields& filter;
  const TrendPeriod& period;  // the draws a trend covers
  bool gaps = false;          // history --gaps
  const Game& game = kQxcGame;
};

struct StudyCommand {
  std::string_view name;
  std::string_view help;
  std::vector<StudyOptionRow> options;  // in the order the help lists them
  // The help's last lines, given the name of today's rules: which rules the figures are for.
  std::string (*footer)(const std::string& current_rules);
  bool needs_history;  // reads the history file; without draws the task says "请先更新数据"
  bool json;           // takes --json: the same figures as one JSON object
  TaskEnd (*task)(const StudyInput& input, TaskSink& sink);
  // With --csv (StudyOption::csv): the window's CSV export of the same data, or why not; only
  // called with draws.
  Result<std::string> (*csv)(const StudyInput& input) = nullptr;
  // The help's last lines for a game without a back number, where `footer`'s speak of it; null
  // where they serve every game.
  std::string (*digit_game_footer)(const Game& game) = nullptr;
};

// Every study command, in the order the help lists them.
std::span<const StudyCommand> study_commands();

class StudyCommands {
 public:
  // Adds every study command and its options to `app`, their help for `game`.
  explicit StudyCommands(CLI::App& app, const Game& game = kQxcGame);
  ~StudyCommands();
  StudyCommands(const StudyCommands&) = delete;
  StudyCommands& operator=(const StudyCommands&) = delete;

  // After parsing: whether one of them was given.
  bool parsed() const;

  // Whether one of them was given --json, also when the command line failed to parse after it.
  bool json_asked() const;

  // After parsing: whether the history command was given.
  bool history_parsed() const;

  // Runs the one given, reading the history file of `game` at `history` when it needs draws; the
  // exit status (0 done, 1 not done). A CSV asked for goes to `out` as it stands, byte for byte the
  // file the window exports, and what keeps it from being written goes to `err`.
  int run(const std::string& history, const Game& game, TaskSink& sink, std::ostream& out,
          std::ostream& err) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvelio
