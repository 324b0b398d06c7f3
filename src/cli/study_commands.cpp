// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/study_commands.h"

#include "history/qxc_data_fetcher.h"

#include <CLI/CLI.hpp>

namespace tarvelio {

struct StudyCommands::State {
  CLI::App* odds = nullptr;
  CLI::App* backtest = nullptr;
  CLI::App* stats = nullptr;
  bool json = false;
  std::string rounding = "ten-thousand";
  BacktestRequest request;
  std::string seed;
};

StudyCommands::StudyCommands(CLI::App& app) : state_(std::make_unique<State>()) {
  State& s = *state_;
  const auto add_json = [&s](CLI::App* command) {
    command->add_flag("--json", s.json, "以 JSON 输出同样的数据（一个对象）");
  };
  s.odds = app.add_subcommand("odds", "各奖级的精确中奖概率与每注期望回报");
  add_json(s.odds);

  s.backtest = app.add_subcommand(
      "backtest", "策略回测：对最近N期逐期只用之前的数据预测，并与随机选号的期望比较");
  s.backtest->add_option("--steps", s.request.steps, "回测期数（默认 100）")
      ->check(CLI::NonNegativeNumber);
  s.backtest->add_option("--period", s.request.parameters.period_text, "分析期数（默认全部）");
  s.backtest->add_option("--round", s.rounding, "四舍五入方式（默认 ten-thousand）")
      ->check(CLI::IsMember({"none", "thousand", "ten-thousand"}));
  s.backtest->add_option("--condition", s.request.parameters.min_text, "最小次数条件（默认 >=8）");
  s.backtest->add_option("--max", s.request.parameters.max_text, "每期最大预测注数（默认 100）");
  s.backtest->add_option("--seed", s.seed, "随机种子，使四舍五入时的随机尾数可重复")
      ->check(CLI::NonNegativeNumber);
  add_json(s.backtest);

  s.stats = app.add_subcommand("stats", "号码位置统计：各位置数字的出现次数、遗漏、和值与跨度");
  s.stats->add_option("--period", s.request.parameters.period_text, "统计期数（默认全部）");
  add_json(s.stats);
}

StudyCommands::~StudyCommands() = default;

bool StudyCommands::parsed() const {
  return state_->odds->parsed() || state_->backtest->parsed() || state_->stats->parsed();
}

int StudyCommands::run(const std::string& history, TaskSink& sink, std::ostream& err) const {
  const State& s = *state_;
  const ReportForm form = s.json ? ReportForm::json : ReportForm::text;
  const auto done = [](TaskEnd end) { return end == TaskEnd::completed ? 0 : 1; };
  if (s.odds->parsed()) return done(run_task(sink, [&] { return odds_task(form, sink); }));

  const QXCDataFetcher fetcher(err);
  const DrawList draws =
      std::make_shared<const std::vector<DrawRecord>>(fetcher.load_from_file(history));
  if (s.stats->parsed()) {
    return done(run_task(
        sink, [&] { return stats_task(draws, s.request.parameters.period_text, form, sink); }));
  }
  BacktestRequest request = s.request;
  request.parameters.round_to_thousand = s.rounding == "thousand";
  request.parameters.round_to_ten_thousand = s.rounding == "ten-thousand";
  if (!s.seed.empty()) request.seed = std::stoull(s.seed);
  return done(run_task(sink, [&] { return backtest_task(draws, request, form, sink); }));
}

}  // namespace tarvelio
