// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the parameter area, the workflow buttons, the result pane with its tools, the
// menus and the rotating slogans. Each workflow command runs its task on a worker and applies
// what the task posts on the UI thread; the window itself holds no analysis logic.
#pragma once

#include "gui/dialogs.h"
#include "gui/worker.h"
#include "history/qxc_data_fetcher.h"
#include "workflow/task_sink.h"
#include "workflow/workflow_tasks.h"

#include <QDateTime>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTimer;

namespace tarvelio {

struct ChartsMemory;

// Who made the program, for the title and the bottom bar.
inline constexpr const char* kMakerCredit = "Tarvelio 开发组";
// The credit lines closing the usage help and the About box.
inline constexpr const char* kCreditLines =
    "Tarvelio 开发组\n"
    "七星彩历史数据统计与学习工具\n"
    "分析结果仅供参考，请理性购彩";

inline constexpr QSize kMainWindowSize{1200, 800};
// A history file larger than this (some 30,000 draws) is read after the window is shown.
inline constexpr std::uintmax_t kLoadAfterShowBytes = std::uintmax_t{1} << 20;

// What the window is built with; the defaults are those of a normal run.
struct WindowOptions {
  std::shared_ptr<const QXCDataFetcher> data_fetcher{};  // null: one for the draw source URL
  std::shared_ptr<Dialogs> dialogs{};                    // null: the real boxes and dialogs
  std::optional<QSize> screen_size{};  // all of it free; null: the primary screen's
  std::chrono::milliseconds slogan_interval{5000};
  // null: the local time now; stamps saved files, and its day is the one on which the result
  // pane tells how old the newest draw is
  std::function<QDateTime()> clock{};
};

class QXCLotteryAnalysisGUI : public QMainWindow {
  Q_OBJECT

 public:
  // A workflow task: runs on a worker and reaches the window only through the sink.
  using Task = std::function<TaskEnd(TaskSink&)>;

  explicit QXCLotteryAnalysisGUI(WindowOptions options = {});
  ~QXCLotteryAnalysisGUI() override;

  // The window data, replaced (never changed in place) by the tasks' posted actions.
  const DrawList& qxc_data() const { return qxc_data_; }
  const SequenceList& qxc_sequences() const { return qxc_sequences_; }
  const EngineSet& engines() const { return engines_; }
  const std::array<QString, 5>& ads() const { return ads_; }
  int ad_idx() const { return ad_idx_; }
  const QTimer& slogan_timer() const { return *ad_timer_; }

  // Appends `msg` and one line end at the end of the result pane, whatever the cursor and the
  // selection, and scrolls to the end. The only way the program writes into the pane.
  void _log(const QString& msg);
  void _update_info();
  void _scroll_ad();
  void _load_saved_data();

  // Busy and idle state of the window.
  void _start_task(const QString& msg);
  void _task_done();
  // The 停止 button and Escape, while an update or an import runs: the task is asked to stop,
  // and once it has ended the pane says so (or shows its outcome, when it ended first).
  void _stop_task();

  // Runs the task on a new worker; a failure becomes "错误：{message}" in the pane, and the
  // completion is posted after everything the task posted. Returns at once.
  void _run_in_thread(Task task_func);

  // The five workflow commands.
  void _update_data();
  void _analyze_seq();
  void _abs_analysis();
  void _predict();
  void _ten_thousand();
  // The data update from a file chosen in an open dialog instead of a download, for when the
  // draw source cannot be reached. Its menu entry is disabled with the workflow buttons.
  void _import_data();
  void _import_replacing();
  void import_file(HistoryWrite how);
  // 文件 → 手动录入开奖号码...: opens the dialog (modal) for one draw, which is then merged into
  // the history as an import is. Disabled with the import's entries.
  void _enter_draw();

  // The result pane's tools, the help window and the About box.
  void _copy();
  void _paste();
  void _clear();
  void _save();
  void _save_as();
  void _show_help();
  void _show_about();
  // Opens the prize-check dialog, modal over this window, with the draws loaded now.
  void _show_prize_check();
  // Opens the charts window (not modal), which reads the draws and parameter fields of now.
  void _show_charts();

 private:
  class WindowSink;
  using Runner = TaskEnd (*)(TaskSink&, const std::function<TaskEnd()>&);

  void _create_ui();
  void _create_menu();
  AnalysisParameters read_parameters() const;
  // The local day of the window's clock, on which the history's age is told.
  Date today() const;
  // `stopped_text` (empty: none) makes the task stoppable by the user and is what the pane then
  // says.
  void start_worker(Runner runner, Task task, const QString& stopped_text = {});
  // Asks for a file named after the time (`stamp_format`) and writes the pane into it.
  void save_pane(const QString& dialog_title, const QString& stamp_format);

  std::shared_ptr<const QXCDataFetcher> data_fetcher_;
  std::shared_ptr<Dialogs> dialogs_;
  std::shared_ptr<ChartsMemory> charts_memory_;  // the charts window's tab and size in this run
  Worker worker_;                                // runs the workflow tasks, one at a time
  EngineSet engines_;
  DrawList qxc_data_;
  SequenceList qxc_sequences_;
  std::array<QString, 5> ads_;
  int ad_idx_ = 0;
  QSize screen_size_ = kMainWindowSize;  // what the window and its dialogs are centred on
  std::chrono::milliseconds slogan_interval_;
  std::function<QDateTime()> clock_;

  QLabel* info_lbl_ = nullptr;
  QPushButton* btn_update_ = nullptr;
  QPushButton* btn_seq_ = nullptr;
  QPushButton* btn_abs_ = nullptr;
  QPushButton* btn_pred_ = nullptr;
  QPushButton* btn_10k_ = nullptr;
  QPushButton* btn_check_ = nullptr;
  QAction* import_action_ = nullptr;
  QAction* replace_action_ = nullptr;
  QAction* entry_action_ = nullptr;
  QLineEdit* ent_period_ = nullptr;
  QLineEdit* ent_min_ = nullptr;
  QLineEdit* ent_max_ = nullptr;
  QCheckBox* round_var_ = nullptr;
  QCheckBox* round_10k_var_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* stop_frame_ = nullptr;  // the 停止 button, shown only while a stoppable task runs
  QPushButton* stop_btn_ = nullptr;
  QShortcut* stop_key_ = nullptr;
  QString stopped_text_;  // of the stoppable task running; empty when none
  QLabel* status_ = nullptr;
  QPlainTextEdit* txt_ = nullptr;
  QLabel* ad_lbl_ = nullptr;
  QTimer* ad_timer_ = nullptr;
};

}  // namespace tarvelio
