// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/study_tasks.h"

#include "analysis/backtest.h"
#include "analysis/odds.h"
#include "analysis/position_stats.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "workflow/history_notes.h"
#include "workflow/study_reports.h"
#include "workflow/trend_report.h"

namespace tarvelio {

namespace {

// The JSON object on its own, without the line feed that the sink adds to every text.
void log_json(TaskSink& sink, std::string json) {
  // Only one trailing line feed goes, and text without one passes unchanged. The empty test has to
  // come first, since back() on an empty string is undefined.
  if (!json.empty() && json.back() == '\n') json.pop_back();
  sink.log(json);
}

// Takes the fields as typed beside the parameters parsed from them: the parsed values decide what
// is in force, and the typed ones supply the period's wording and the rounding mode.
std::string settings_line(const AnalysisParameters& p, const BacktestParameters& backtest,
                          const Game& game) {
  std::string line = "参数：分析期数：";
  // When the parsed period sets a limit, the typed text is shown trimmed, so " 50 " reads "50期";
  // otherwise the line says "全部", whatever was typed.
  line += period_limit(backtest.period) ? std::string(text::trim(p.period_text)) + "期" : "全部";
  line += " | 筛选条件：" + backtest.condition;
  line += std::string(" | 四舍五入：") + rounding_mode(p, game);
  line += " | 最大预测：" + count_text(backtest.max_predictions);
  // The test is for the presence of a seed, not its value, so a seed of 0 prints as "0" and only a
  // missing one as "无".
  line += " | 随机种子：" + (backtest.seed ? std::to_string(*backtest.seed) : std::string("无"));
  return line;
}

constexpr std::string_view kNoDraws = "请先更新数据";

// Said without draws, as text or as a JSON object.
TaskEnd need_draws(ReportForm form, TaskSink& sink) {
  if (form == ReportForm::json) {
    log_json(sink, error_json(kNoDraws));
  } else {
    sink.log(std::string(kNoDraws));
  }
  // A notice in both forms, even though the JSON carries an "error" key; callers return it as
  // their own end.
  return TaskEnd::notice;
}

}  // namespace

Result<BacktestParameters> backtest_parameters(const AnalysisParameters& p, std::int64_t steps,
                                               std::optional<std::uint64_t> seed) {
  // The maximum is the only field that can reject the request here, so it is read before anything
  // is filled in; the period and condition have no failure path.
  const Result<std::int64_t> max_predictions = read_max_predictions(p.max_text);
  if (!max_predictions) return Failure{max_predictions.error()};

  BacktestParameters parameters;
  parameters.steps = steps;
  parameters.period = parse_period(p.period_text);
  parameters.rounding = p.rounding;
  parameters.condition = condition_text(p.min_text);
  parameters.max_predictions = *max_predictions;
  parameters.seed = seed;
  return parameters;
}

TaskEnd odds_task(ReportForm form, TaskSink& sink, const Game& game) {
  // A game with a list of plays gets odds per play. Otherwise prize_odds() is used, which takes no
  // game, so the argument has no further effect.
  if (!game.plays.empty()) {
    const std::vector<PlayOdds> odds = play_odds(game);
    if (form == ReportForm::json) {
      log_json(sink, play_odds_json(game, odds));
    } else {
      sink.log(play_odds_report(game, odds));
    }
    return TaskEnd::completed;
  }
  const PrizeOdds odds = prize_odds();
  if (form == ReportForm::json) {
    log_json(sink, odds_json(odds));
  } else {
    sink.log(odds_report(odds));
  }
  return TaskEnd::completed;
}

TaskEnd backtest_task(const DrawList& draws, const BacktestRequest& request, ReportForm form,
                      TaskSink& sink, const Game& game) {
  // The list is a pointer that may be null, so it is tested before empty() is called through it.
  if (!draws || draws->empty()) return need_draws(form, sink);
  const auto parameters = backtest_parameters(request.parameters, request.steps, request.seed);
  // A bad maximum ends differently by form: JSON logs its object and returns failed, while text
  // throws for the runner to word. Past both checks the parameters can be dereferenced.
  if (!parameters && form == ReportForm::json) {
    log_json(sink, error_json(parameters.error()));
    return TaskEnd::failed;
  }
  if (!parameters) throw TaskFailure(parameters.error());
  const BacktestResult result = run_backtest(*draws, *parameters, game);
  if (form == ReportForm::json) {
    log_json(sink, backtest_json(result));
  } else {
    sink.log(backtest_report(result, settings_line(request.parameters, *parameters, game)));
  }
  return TaskEnd::completed;
}

TaskEnd stats_task(const DrawList& draws, const std::string& period_text, ReportForm form,
                   TaskSink& sink, const Game& game) {
  if (!draws || draws->empty()) return need_draws(form, sink);
  // A period that does not parse becomes 0, which stands for all draws.
  const PositionStats stats =
      position_stats(*draws, parse_period(period_text).value_or(0), kLatestSumSpanCount, {}, game);
  if (form == ReportForm::json) {
    log_json(sink, position_stats_json(stats));
  } else {
    sink.log(position_stats_report(stats));
  }
  return TaskEnd::completed;
}

TaskEnd history_task(const DrawList& draws, const DrawFilterFields& fields, ReportForm form,
                     TaskSink& sink, const Game& game) {
  if (!draws || draws->empty()) return need_draws(form, sink);
  const auto filter = DrawFilter::read(fields);
  if (!filter && form == ReportForm::json) {
    log_json(sink, error_json(filter.error()));
    return TaskEnd::failed;
  }
  if (!filter) throw TaskFailure(filter.error());
  // Sorting works on a copy, leaving the caller's list in its order. The places in shown index
  // this copy, so {0, 2} means the newest and third newest draws, and the reports must be given
  // ordered, not *draws.
  const std::vector<DrawRecord> ordered = newest_first_copy(*draws);
  const std::vector<std::size_t> shown = matching_draws(ordered, *filter);
  if (form == ReportForm::json) {
    log_json(sink, draw_history_json(ordered, shown, fields, game));
  } else {
    sink.log(draw_history_report(ordered, shown, fields, game));
  }
  return TaskEnd::completed;
}

TaskEnd issue_gaps_task(const DrawList& draws, ReportForm form, TaskSink& sink) {
  if (!draws || draws->empty()) return need_draws(form, sink);
  const std::vector<YearGaps> gaps = issue_gaps(*draws);
  if (form == ReportForm::json) {
    log_json(sink, issue_gaps_json(gaps));
  } else {
    // The text form needs its own sentence when nothing is missing; the JSON form passes the empty
    // list on as it is.
    sink.log(gaps.empty() ? std::string(kNoGapsText) : issue_gaps_text(gaps));
  }
  return TaskEnd::completed;
}

TaskEnd trend_task(const DrawList& draws, const TrendPeriod& period, ReportForm form,
                   TaskSink& sink) {
  if (!draws || draws->empty()) return need_draws(form, sink);
  // The table is built from all the draws, and the period then only selects a window of it.
  const TrendTable table = trend_table(*draws);
  const TrendWindow window = trend_window(table, *draws, period);
  // Draws exist here but none fall in the period, so this counts as a failure, unlike the notice
  // given when there are no draws.
  if (window.draws == 0) {
    const std::string problem = trend_empty_window_text(window);
    if (form != ReportForm::json) throw TaskFailure(problem);
    log_json(sink, error_json(problem));
    return TaskEnd::failed;
  }
  if (form == ReportForm::json) {
    log_json(sink, trend_json(*draws, table, window));
  } else {
    sink.log(trend_report(*draws, table, window));
  }
  return TaskEnd::completed;
}

// With no sink to log to, both missing draws and an empty window come back as a Failure. Table and
// window are made as in trend_task, so the same period covers the same draws.
Result<std::string> trend_csv_of(const DrawList& draws, const TrendPeriod& period) {
  if (!draws || draws->empty()) return Failure{std::string(kNoDraws)};
  const TrendTable table = trend_table(*draws);
  const TrendWindow window = trend_window(table, *draws, period);
  if (window.draws == 0) return Failure{trend_empty_window_text(window)};
  return trend_csv(*draws, table, window);
}

}  // namespace tarvelio
