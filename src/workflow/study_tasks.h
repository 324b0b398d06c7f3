// SPDX-License-Identifier: GPL-3.0-or-later
// The tasks behind the study commands of the command line: they read the window's
// parameters as the prediction does and log a text report, or the same figures as JSON.
#pragma once

#include "analysis/backtest.h"
#include "analysis/draw_listing.h"
#include "analysis/trend_table.h"
#include "core/result.h"
#include "workflow/task_sink.h"
#include "workflow/workflow_tasks.h"

#include <cstdint>
#include <optional>

namespace tarvelio {

enum class ReportForm { text, json };

struct BacktestRequest {
  AnalysisParameters parameters;  // period, condition, maximum and rounding, as typed
  std::int64_t steps = 100;
  std::optional<std::uint64_t> seed;
};

// The backtest that the parameter fields ask for, as the prediction reads them; a failure with
// the prediction's own text when the maximum is not a whole number.
Result<BacktestParameters> backtest_parameters(const AnalysisParameters& parameters,
                                               std::int64_t steps,
                                               std::optional<std::uint64_t> seed = std::nullopt);

TaskEnd odds_task(ReportForm form, TaskSink& sink, const Game& game = kQxcGame);

// "请先更新数据" without draws; a maximum that is not a whole number fails as the prediction's
// does. In JSON both are an object {"error":"…"}. The draws and the rounding steps are those of
// `game`.
TaskEnd backtest_task(const DrawList& draws, const BacktestRequest& request, ReportForm form,
                      TaskSink& sink, const Game& game = kQxcGame);

// Over the draws of `period_text` (all when it is not a whole number or not positive);
// without draws, as the backtest. The positions are those of `game`.
TaskEnd stats_task(const DrawList& draws, const std::string& period_text, ReportForm form,
                   TaskSink& sink, const Game& game = kQxcGame);

// The draws that the filter lets through, newest first; without draws, as the backtest. A field
// that does not read fails with the filter's text (in JSON an object {"error":"…"}).
TaskEnd history_task(const DrawList& draws, const DrawFilterFields& fields, ReportForm form,
                     TaskSink& sink, const Game& game = kQxcGame);

// The issues missing inside each year (issue_gaps_text, or kNoGapsText; issue_gaps_json);
// without draws, as the backtest.
TaskEnd issue_gaps_task(const DrawList& draws, ReportForm form, TaskSink& sink);

// The 走势图 over `period`: its table and footer, as text or as JSON; without draws, as the
// backtest. A period without draws says so (in JSON an object {"error":"…"}) and fails.
TaskEnd trend_task(const DrawList& draws, const TrendPeriod& period, ReportForm form,
                   TaskSink& sink);

// The same table as a CSV file, for `trend --csv`; a failure says why there is none.
Result<std::string> trend_csv_of(const DrawList& draws, const TrendPeriod& period);

}  // namespace tarvelio
