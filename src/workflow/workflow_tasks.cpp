// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/workflow_tasks.h"

#include "analysis/draw_numbering.h"
#include "analysis/qxc_analysis_module.h"
#include "analysis/qxc_prediction_module.h"
#include "analysis/qxc_ten_thousand_analyzer.h"
#include "core/large_pages.h"
#include "core/number_text.h"
#include "core/qxc_core_algorithm.h"
#include "core/stop_check.h"
#include "core/text_utils.h"
#include "history/download_failure.h"
#include "history/draw_file_import.h"
#include "history/history_writer.h"
#include "workflow/history_notes.h"
#include "workflow/manual_entry.h"
#include "workflow/reports.h"
#include "workflow/shared_draw_check.h"

#include <cxxabi.h>

#include <algorithm>
#include <system_error>
#include <typeinfo>

namespace tarvelio {

namespace {

// Serves alone as a notice in predict_task and as the tail of the "尚未创建" failures, where it is
// wrapped in std::string because two C strings cannot be joined with +.
constexpr const char* kNeedUpdate = "请先完成第一步：更新数据";

// typeid on a reference to a polymorphic class gives the type that was really thrown, so a
// TaskFailure caught as std::exception is still named as TaskFailure.
std::string type_name(const std::exception& e) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  // When demangling fails, the raw name from typeid is reported instead. The text is copied into
  // `name` before the buffer is released.
  std::string name = status == 0 && demangled ? demangled : typeid(e).name();
  // __cxa_demangle allocates its result with malloc and leaves it to the caller, so it needs free,
  // not delete; free accepts the null of a failed call.
  std::free(demangled);
  return name;
}

// Remembers which step of the prediction runs, so that a failure can say where it arose.
class StepTrail {
 public:
  // Call this before the step's work begins: fail() takes the last name entered as the place of
  // the error.
  void enter(std::string step) { steps_.push_back(std::move(step)); }

  [[noreturn]] void fail(const std::exception& e) const {
    std::string trace = "诊断信息（按执行顺序）：\n";
    trace += "  任务：第四步：预测分析\n";
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      trace += "  步骤" + std::to_string(i + 1) + "：" + steps_[i];
      trace += i + 1 == steps_.size() ? "  <- 出错位置\n" : "\n";
    }
    trace += "  异常类型：" + type_name(e);
    throw TaskFailure(e.what(), std::move(trace));
  }

 private:
  std::vector<std::string> steps_;
};

}  // namespace

std::string rounding_mode(const AnalysisParameters& p, const Game& game) {
  const std::string_view step = rounding_step_name(p.rounding, game);
  return step.empty() ? "否" : std::string(step);
}

TaskEnd run_task(TaskSink& sink, const std::function<TaskEnd()>& task) {
  try {
    return task();
  } catch (const Stopped&) {
    throw;  // for whoever asked for the stop: the task has no outcome to report
  } catch (const std::exception& e) {
    sink.log(std::string("错误：") + e.what());
  } catch (...) {
    sink.log("错误：未知错误");
  }
  return TaskEnd::failed;
}

TaskEnd run_prediction_task(TaskSink& sink, const std::function<TaskEnd()>& task) {
  try {
    return task();
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    const auto* traced = dynamic_cast<const TaskFailure*>(&e);
    if (traced && !traced->trace().empty()) {
      sink.log(std::string("预测失败：") + e.what() + "\n" + traced->trace());
    } else {
      sink.log(std::string("预测失败：") + e.what() + "\n诊断信息：\n  任务：第四步：预测分析\n" +
               "  异常类型：" + type_name(e));
    }
  } catch (...) {
    sink.log("预测失败：未知错误\n诊断信息：\n  任务：第四步：预测分析");
  }
  return TaskEnd::failed;
}

EngineSet make_engine_set(std::ostream& console, const Game& game) {
  auto converter = std::make_shared<const QXCSequenceNumberConverter>(console, game);
  return EngineSet{
      converter, std::make_shared<const QXCAbsoluteValueAnalyzer>(console, std::stop_token{}, game),
      std::make_shared<const QXCPredictionAnalyzer>(converter, console),
      std::make_shared<const QXCTenThousandAnalyzer>(console, game), &game};
}

namespace {

// A failure's cause, and on a line of its own what the user can do instead, if anything.
std::string with_hint(const std::string& cause, std::string_view hint) {
  return hint.empty() ? cause : cause + "\n" + std::string(hint);
}

// How a data update reports its end.
struct UpdateReport {
  std::string success;             // the pane's first line after what the write noted
  bool box = true;                 // the same, with the merge's line, in a "成功" box
  std::optional<Date> checked_on;  // the day the history's age and gaps are told on; none: not
};

// The end of every data update, whatever the draws (newest first, not empty) came from: they are
// written into the history file as `how` says, and the draws written become the window's, with
// new engines. A history that cannot be written leaves the window and the file as they were.
TaskEnd write_draws(std::vector<DrawRecord> incoming, HistoryWrite how,
                    const QXCDataFetcher& fetcher, TaskSink& sink, std::ostream& engine_console,
                    const std::string& history_file, const UpdateReport& report) {
  Result<WrittenHistory> written = write_history(std::move(incoming), history_file, how, fetcher);
  if (!written) throw TaskFailure(written.error());
  for (const std::string& note : written->notes) sink.log(note);
  auto draws = std::make_shared<const std::vector<DrawRecord>>(std::move(written->draws));
  sink.store_draws(draws);
  sink.store_engines(make_engine_set(engine_console));
  std::string message = report.success;
  sink.log(message);
  if (written->merged && written->merged->local > 0) {
    const std::string summary = merge_summary(*written->merged);
    sink.log(summary);
    message += "\n" + summary;
  }
  if (const std::string shared = shared_draw_note(fetcher.game(), *draws, history_file);
      !shared.empty()) {
    sink.log(shared);
    message += "\n" + shared;
  }
  if (report.checked_on) {
    for (const std::string& note : history_notes(*draws, *report.checked_on)) sink.log(note);
  }
  sink.update_info();
  if (report.box) sink.show_info("成功", message);
  return TaskEnd::completed;
}

std::string updated_text(std::size_t draws) {
  return "✓ 成功更新" + std::to_string(draws) + "期数据";
}

// The draws of a file that is to be imported, ordered as a download orders them; a file that
// cannot be read, is not UTF-8 text or is a workbook that does not read fails the task.
ImportedDraws read_import_file(const std::string& path, std::stop_token stop, const Game& game) {
  const auto failure = [&](const std::string& reason) {
    return TaskFailure("读取文件失败：" + path + "：" + reason);
  };
  // A file far beyond any draw history was chosen by mistake; it is not read into memory.
  const Result<std::string> file = read_history_file(path);
  if (!file) throw failure(file.error());
  Result<ImportedDraws> imported = read_draw_file(*file, latest_draw_date(), std::move(stop), game);
  if (!imported) throw failure(imported.error());
  return std::move(*imported);
}

}  // namespace

TaskEnd update_task(const QXCDataFetcher& fetcher, TaskSink& sink, std::ostream& engine_console,
                    const std::string& history_file, std::string_view fallback_hint,
                    std::optional<Date> checked_on) {
  // What the download brought, or why it brought nothing, is the source's fault (or the
  // network's), which a file imported by hand gets around.
  const StopCheck check(sink.stop_token());
  Result<std::vector<DrawRecord>> fetched = fetcher.fetch_draws(kDownloadAttempts, check.token());
  check.now();  // a download that ended as the stop came: its draws are not written
  if (!fetched) throw TaskFailure(with_hint(empty_download_text(fetched.error()), fallback_hint));
  if (fetched->empty()) {
    throw TaskFailure(with_hint(empty_download_text(no_draws_text()), fallback_hint));
  }
  const std::string success = updated_text(fetched->size());
  return write_draws(std::move(*fetched), HistoryWrite::merge, fetcher, sink, engine_console,
                     history_file, {success, true, checked_on});
}

TaskEnd import_task(const std::string& path, const QXCDataFetcher& fetcher, TaskSink& sink,
                    std::ostream& engine_console, const std::string& history_file, HistoryWrite how,
                    std::optional<Date> checked_on) {
  const std::stop_token stop = sink.stop_token();
  ImportedDraws imported = read_import_file(path, stop, fetcher.game());
  StopCheck(stop).now();  // a stop at the end of the read: nothing is written
  // What was left out is told first, also when nothing is left to import.
  for (const std::string& line : skipped_lines_report(imported)) sink.log(line);
  if (imported.conflict) throw TaskFailure(*imported.conflict + "，未导入任何数据");
  if (imported.other_game) {
    throw TaskFailure("文件中的数据像是" + *imported.other_game + "的开奖数据，不是" +
                      std::string(fetcher.game().name) + "的开奖数据，未导入任何数据");
  }
  if (imported.draws.empty()) throw TaskFailure("文件中没有开奖数据：" + path);
  // Unlike the draw source, a file may hold another game's results: one that contradicts the
  // history is refused rather than merged over it.
  if (how == HistoryWrite::merge) how = HistoryWrite::merge_agreeing;
  const std::string success = updated_text(imported.draws.size());
  return write_draws(std::move(imported.draws), how, fetcher, sink, engine_console, history_file,
                     {success, true, checked_on});
}

TaskEnd manual_entry_task(DrawRecord draw, const QXCDataFetcher& fetcher, TaskSink& sink,
                          std::ostream& engine_console, const std::string& history_file,
                          std::optional<Date> checked_on) {
  // The dialog has said all there is to say: the pane tells the rest, without a box.
  const std::string success = "✓ 已录入" + entered_draw_text(draw);
  std::vector<DrawRecord> incoming;
  incoming.push_back(std::move(draw));
  return write_draws(std::move(incoming), HistoryWrite::merge_agreeing, fetcher, sink,
                     engine_console, history_file, {success, false, checked_on});
}

std::string loaded_history_text(std::size_t draws) {
  return "从本地加载" + std::to_string(draws) + "期数据";
}

std::string left_out_history_text(const SkippedLines& left_out) {
  if (left_out.count == 0) return {};
  return "本地历史数据文件中有" + count_text(left_out.count) + "行不是开奖数据，已跳过：" +
         listed_lines(left_out) + "（下次写入前会先备份原文件）";
}

DrawList load_history_noting(const QXCDataFetcher& fetcher, const std::string& path,
                             std::ostream& notes) {
  SkippedLines left_out;
  auto draws =
      std::make_shared<const std::vector<DrawRecord>>(fetcher.load_from_file(path, &left_out));
  if (const std::string note = left_out_history_text(left_out); !note.empty())
    notes << note << '\n';
  return draws;
}

TaskEnd load_history_task(const QXCDataFetcher& fetcher, TaskSink& sink,
                          std::ostream& engine_console, const std::string& history_file,
                          std::optional<Date> checked_on) {
  try {
    SkippedLines left_out;
    auto draws = std::make_shared<const std::vector<DrawRecord>>(
        fetcher.load_from_file(history_file, &left_out));
    const std::size_t count = draws->size();
    sink.store_draws(draws);
    if (count > 0) sink.store_engines(make_engine_set(engine_console));
    sink.log(loaded_history_text(count));
    if (const std::string note = left_out_history_text(left_out); !note.empty()) sink.log(note);
    if (checked_on) {
      if (const std::string stale = staleness_text(*draws, *checked_on); !stale.empty()) {
        sink.log(stale);
      }
    }
    sink.update_info();
  } catch (const std::exception& e) {
    sink.log(std::string("加载失败：") + e.what());
  }
  return TaskEnd::completed;
}

TaskEnd sequence_task(const DrawList& draws, const EngineSet& engines, TaskSink& sink) {
  if (!draws || draws->empty()) {
    sink.log("请先更新数据");
    return TaskEnd::notice;
  }
  if (!engines.converter) throw TaskFailure("序列号转换器尚未创建，" + std::string(kNeedUpdate));

  auto entries = std::make_shared<std::vector<SequenceEntry>>();
  reserve_mapped(*entries, draws->size());
  // The report shows the draws of the first rows only.
  std::vector<const DrawRecord*> sources;
  for_each_numbered_draw(*draws, *engines.converter, [&](const DrawRecord& draw, int number) {
    // Made in place, so that the issue is copied once.
    SequenceEntry& entry = entries->emplace_back();
    entry.issue = draw.issue;
    entry.date = draw.date;
    entry.sequence_number = number;
    if (sources.size() < kSequencingReportRows) sources.push_back(&draw);
  });
  sink.store_sequences(entries);
  if (entries->empty()) throw TaskFailure("没有可以序列号化的开奖数据");
  sink.log(sequencing_report(*entries, sources, *engines.game));
  return TaskEnd::completed;
}

TaskEnd abs_task(const SequenceList& sequences, const EngineSet& engines,
                 const AnalysisParameters& parameters, TaskSink& sink) {
  if (!sequences || sequences->empty()) {
    sink.log("请先序列号化");
    return TaskEnd::notice;
  }
  if (!engines.analyzer) throw TaskFailure("绝对值分析器尚未创建，" + std::string(kNeedUpdate));
  const auto stats = engines.analyzer->analyze_absolute_values(
      *sequences, parse_period(parameters.period_text), parameters.rounding);
  sink.log(absolute_value_report(stats));
  return TaskEnd::completed;
}

TaskEnd predict_task(const SequenceList& sequences, const EngineSet& engines,
                     const AnalysisParameters& parameters, TaskSink& sink,
                     std::vector<PredictedTicket>* tickets_out) {
  StepTrail trail;
  try {
    trail.enter("检查序列号数据");
    if (!sequences || sequences->empty()) {
      sink.log("请先完成第二步：序列号化");
      return TaskEnd::notice;
    }
    trail.enter("检查分析引擎");
    if (!engines.analyzer || !engines.predictor) {
      sink.log(kNeedUpdate);
      return TaskEnd::notice;
    }

    trail.enter("读取分析期数");
    std::optional<std::int64_t> period;
    if (const auto typed = read_typed_number(parameters.period_text)) {
      period = typed->value;
      sink.log("\n分析期数：" + typed->text + "期");
    } else {
      sink.log("\n分析期数：全部");
    }

    trail.enter("读取筛选条件");
    const std::string condition = condition_text(parameters.min_text);

    trail.enter("读取最大预测数");
    const Result<std::int64_t> max_predictions = read_max_predictions(parameters.max_text);
    if (!max_predictions) throw TaskFailure(max_predictions.error());

    trail.enter("读取四舍五入设置");
    sink.log("筛选条件：" + condition + " | 四舍五入：" + rounding_mode(parameters, *engines.game));

    trail.enter("统计绝对值");
    const auto stats =
        engines.analyzer->analyze_absolute_values(*sequences, period, parameters.rounding);
    if (stats.empty()) {
      sink.log("错误：绝对值统计结果为空");
      return TaskEnd::notice;
    }

    trail.enter("按条件筛选绝对值");
    const PredictionCondition applied(condition);
    FrequentAbsoluteValues kept;
    for (const auto& pair : stats) {
      if (applied.keeps(pair.second)) kept.push_back(pair);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    sink.log("\n找到" + std::to_string(kept.size()) + "个符合条件的绝对值");
    if (kept.empty()) {
      sink.log("没有符合'" + condition + "'条件的绝对值，请调整参数");
      return TaskEnd::notice;
    }

    trail.enter("生成预测号码");
    const int current = sequences->front().sequence_number;
    sink.log("\n最近一期序列号：" + text::group_thousands(current) + "\n");
    const auto tickets = engines.predictor->predict_next_lottery_numbers(
        current, kept, ">=3", *max_predictions, parameters.rounding, *sequences);
    if (tickets.empty()) {
      sink.log("未生成预测号码");
      return TaskEnd::notice;
    }

    trail.enter("生成预测报告");
    sink.log(prediction_report(tickets, *engines.game));
    if (tickets_out) *tickets_out = tickets;
    return TaskEnd::completed;
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    trail.fail(e);
  }
}

TaskEnd ten_thousand_task(const SequenceList& sequences, const EngineSet& engines, TaskSink& sink) {
  if (!sequences || sequences->empty()) {
    sink.log("请先序列号化");
    return TaskEnd::notice;
  }
  if (!engines.ten_thousand_analyzer) {
    throw TaskFailure(std::string(engines.game->group_name) + "分析器尚未创建，" +
                      std::string(kNeedUpdate));
  }
  sink.log(ten_thousand_report(
      engines.ten_thousand_analyzer->analyze_ten_thousand_groups(*sequences), *engines.game));
  return TaskEnd::completed;
}

}  // namespace tarvelio
