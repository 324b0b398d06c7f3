// SPDX-License-Identifier: GPL-3.0-or-later
// The five workflow commands as plain functions of their inputs, shared by the window (which
// runs them on a worker) and the command line. Every visible effect goes through the sink;
// a failure is thrown and turned into text by the runners below.
#pragma once

#include "analysis/parameter_texts.h"
#include "core/date.h"
#include "core/rounding.h"
#include "history/history_writer.h"
#include "history/qxc_data_fetcher.h"
#include "workflow/task_sink.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

struct PredictedTicket;

// The raw texts and states of the parameter area, read on the UI thread when a command starts
// and interpreted by the task. Defaults are the window's initial values.
struct AnalysisParameters {
  std::string period_text;                     // "分析期数:"
  std::string min_text = ">=8";                // "最小次数:"
  std::string max_text = "100";                // "最大预测:"
  Rounding rounding = Rounding::ten_thousand;  // the two check boxes, read with rounding_of
};

// "万位", "千位" or "否": the rounding chosen, as reports name it (the steps of `game`).
std::string rounding_mode(const AnalysisParameters& parameters, const Game& game = kQxcGame);

// Runs a task; a failure becomes "错误：{message}" in the sink. Stopped passes through: a task
// that was asked to stop has no outcome to report.
TaskEnd run_task(TaskSink& sink, const std::function<TaskEnd()>& task);

// Runs the prediction task; a failure becomes "预测失败：{message}" followed by a trace.
TaskEnd run_prediction_task(TaskSink& sink, const std::function<TaskEnd()>& task);

// A fresh set of the four engines for `game`, printing their console lines to `console`.
EngineSet make_engine_set(std::ostream& console, const Game& game = kQxcGame);

// "从本地加载N期数据": the line that reports the history file read at start-up.
std::string loaded_history_text(std::size_t draws);

// The line that follows it when the file held lines that are neither blank, a comment nor a draw
// (which the next update keeps in a backup before it writes); empty when it held none.
std::string left_out_history_text(const SkippedLines& left_out);

// The history file's draws as load_from_file reads them; left_out_history_text goes to `notes`
// when it has something to say.
DrawList load_history_noting(const QXCDataFetcher& fetcher, const std::string& path,
                             std::ostream& notes);

// Reads the history file at start-up as the window does for a large one, off its thread: stores
// the draws, reports them with loaded_history_text and refreshes the summary. Draws that were
// read get a new set of engines too, so the saved history can be studied without a download.
// Lines left out are told after that line (left_out_history_text), then, when `checked_on` (the
// window's today) is given, the history's age (staleness_text).
// What cannot be read stores an empty list, as load_from_file reports it, and no engines;
// anything thrown is reported as "加载失败：..." and stores nothing.
TaskEnd load_history_task(const QXCDataFetcher& fetcher, TaskSink& sink,
                          std::ostream& engine_console,
                          const std::string& history_file = kHistoryFileName,
                          std::optional<Date> checked_on = std::nullopt);

// Downloads the history, merges it into the history file (write_history: every held draw the
// download lacks is kept, a changed draw is listed), stores the merged draws and makes new
// engines; the success line counts the downloaded draws, the line after it what the merge added,
// kept and changed, then for 排列3 or 排列5 the issues where the other's history beside it
// disagrees (shared_draw_note). A download that fails or brings no draws, or a history that cannot
// be read or saved, fails with its cause and changes nothing: the draws, engines and sequences held
// stay in use. When the download itself is at fault, `fallback_hint` (how to import a file instead,
// in the caller's words) follows the cause on a line of its own. A stop requested through the sink
// ends the download within moments; the task then throws Stopped, having written nothing.
// With `checked_on` (the window's today) the lines of history_notes follow the merge's: how old
// the newest draw is and which issues are missing. The command line, which has `history --gaps`,
// leaves them out of its report.
TaskEnd update_task(const QXCDataFetcher& fetcher, TaskSink& sink, std::ostream& engine_console,
                    const std::string& history_file = kHistoryFileName,
                    std::string_view fallback_hint = {},
                    std::optional<Date> checked_on = std::nullopt);

// The same update from the file at `path` instead of a download (read_draw_file), merged or, when
// the user asked for it, replacing the history. A file that cannot be read, is not UTF-8, holds
// no draws or two different draws under one issue fails and changes nothing; so does a merge of
// a file that contradicts the history widely (HistoryWrite::merge_agreeing, which `merge` means
// here). `checked_on` as for update_task.
TaskEnd import_task(const std::string& path, const QXCDataFetcher& fetcher, TaskSink& sink,
                    std::ostream& engine_console,
                    const std::string& history_file = kHistoryFileName,
                    HistoryWrite how = HistoryWrite::merge,
                    std::optional<Date> checked_on = std::nullopt);

// One draw typed in by hand (read_draw_entry), merged into the history as an import is, so that
// a later download keeps it, or corrects it and names it when the source has it otherwise. The
// pane says "✓ 已录入第26097期（2026-08-23）142695+5" and what the merge did; no box follows.
// `checked_on` as for update_task.
TaskEnd manual_entry_task(DrawRecord draw, const QXCDataFetcher& fetcher, TaskSink& sink,
                          std::ostream& engine_console,
                          const std::string& history_file = kHistoryFileName,
                          std::optional<Date> checked_on = std::nullopt);

// Numbers every draw, stores the new sequence list and reports.
TaskEnd sequence_task(const DrawList& draws, const EngineSet& engines, TaskSink& sink);

// Counts the differences with the period and rounding of `parameters` and lists the 50 most
// frequent.
TaskEnd abs_task(const SequenceList& sequences, const EngineSet& engines,
                 const AnalysisParameters& parameters, TaskSink& sink);

// Recounts the differences, keeps those meeting the count condition and lists the predicted
// tickets. Meant to run under run_prediction_task. The tickets also go to `tickets` if given.
TaskEnd predict_task(const SequenceList& sequences, const EngineSet& engines,
                     const AnalysisParameters& parameters, TaskSink& sink,
                     std::vector<PredictedTicket>* tickets = nullptr);

// Lists how the numbered draws spread over the ten-thousand groups (first 30 groups).
TaskEnd ten_thousand_task(const SequenceList& sequences, const EngineSet& engines, TaskSink& sink);

}  // namespace tarvelio
