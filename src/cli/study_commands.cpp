// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/study_commands.h"

#include "cli/rounding_option.h"
#include "cli/usage_errors.h"
#include "core/rule_era.h"
#include "history/qxc_data_fetcher.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>

namespace tarvelio {

// Registers three subcommands on a CLI11 app and later runs the task of the one that was given.
// The constructor binds options to fields of this struct, which lives on the heap, so the
// references CLI11 keeps stay valid as long as the owning object does. Parsing must therefore
// happen after construction and before run(), which turns the filled fields into task arguments.
// The odds task needs no draws, while the other two share a list loaded from the history file.
struct StudyCommands::State {
  CLI::App* odds = nullptr;
  CLI::App* backtest = nullptr;
  CLI::App* stats = nullptr;
  bool json = false;
  BacktestRequest request;
  std::string seed;
};

StudyCommands::StudyCommands(CLI::App& app) : state_(std::make_unique<State>()) {
  State& s = *state_;
  const auto add_json = [&s](CLI::App* command) {
    command->add_flag("--json", s.json, "以 JSON 输出同样的数据（一个对象）");
  };
  // The figures are for today's rules; each command's own help says so.
  const std::string rules = current_rules_since();
  s.odds = app.add_subcommand("odds", "各奖级的精确中奖概率与每注期望回报");
  s.odds->footer("概率与期望回报按" + rules + "计算（前区6位各0-9，后区0-14）");
  add_json(s.odds);

  s.backtest = app.add_subcommand(
      "backtest", "策略回测：对最近N期逐期只用之前的数据预测，并与随机选号的期望比较");
  // The check rewrites the value in ASCII digits before CLI11 converts it, and its limit keeps
  // that conversion within a signed 64-bit range.
  s.backtest->add_option("--steps", s.request.steps, "回测期数（默认 100）")
      ->check(whole_number_up_to(std::numeric_limits<std::int64_t>::max()));
  s.backtest->add_option("--period", s.request.parameters.period_text, "分析期数（默认全部）");
  add_rounding_option(*s.backtest, s.request.parameters.rounding);
  s.backtest->add_option("--condition", s.request.parameters.min_text, "最小次数条件（默认 >=8）");
  s.backtest->add_option("--max", s.request.parameters.max_text, "每期最大预测注数（默认 100）");
  // Kept as text so that an empty string can mean "not given"; 0 remains a usable seed.
  s.backtest->add_option("--seed", s.seed, "随机种子，使四舍五入时的随机尾数可重复")
      ->check(whole_number_up_to(std::numeric_limits<std::uint64_t>::max()));
  s.backtest->footer("只有" + rules +
                     "下的开奖作回测目标，按现行奖级计奖；更早的开奖只用于预测。现行规则下的开奖"
                     "少于回测期数时，回测全部这些开奖并在报告中说明");
  add_json(s.backtest);

  s.stats = app.add_subcommand("stats", "号码位置统计：各位置数字的出现次数、遗漏、和值与跨度");
  // Writes into the same field as backtest's --period, so run() finds the period there for either
  // command.
  s.stats->add_option("--period", s.request.parameters.period_text, "统计期数（默认全部）");
  s.stats->footer("期望次数与遗漏概率按每期的规则计算：" + rules + "下后区每个号码1/15；此前为" +
                  std::string(rule_era_name(RuleEra::seven_digits)) +
                  "，后区0-9每期1/10，10-14不会开出");
  add_json(s.stats);
}

// Defined here because unique_ptr can delete State only where the type is complete.
StudyCommands::~StudyCommands() = default;

bool StudyCommands::parsed() const {
  return state_->odds->parsed() || state_->backtest->parsed() || state_->stats->parsed();
}

bool StudyCommands::json_asked() const {
  for (const CLI::App* command : {state_->odds, state_->backtest, state_->stats}) {
    // Counts occurrences on the command line instead of reading s.json, which CLI11 fills only
    // after the arguments have been parsed.
    if (command->get_option("--json")->count() > 0) return true;
  }
  return false;
}

int StudyCommands::run(const std::string& history, TaskSink& sink, std::ostream& err) const {
  const State& s = *state_;
  const ReportForm form = s.json ? ReportForm::json : ReportForm::text;
  const auto done = [](TaskEnd end) { return end == TaskEnd::completed ? 0 : 1; };
  // Returns before the history is touched, so odds works without a history file.
  if (s.odds->parsed()) return done(run_task(sink, [&] { return odds_task(form, sink); }));

  const QXCDataFetcher fetcher(err);
  const DrawList draws =
      std::make_shared<const std::vector<DrawRecord>>(fetcher.load_from_file(history));
  if (s.stats->parsed()) {
    return done(run_task(
        sink, [&] { return stats_task(draws, s.request.parameters.period_text, form, sink); }));
  }
  // run() is const, so the seed goes into a copy of the stored request.
  BacktestRequest request = s.request;
  // The check has left the seed in ASCII digits within range.
  if (!s.seed.empty()) {
    std::uint64_t seed = 0;
    std::from_chars(s.seed.data(), s.seed.data() + s.seed.size(), seed);
    request.seed = seed;
  }
  return done(run_task(sink, [&] { return backtest_task(draws, request, form, sink); }));
}

}  // namespace tarvelio
