// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "app/manual_entry_dialog.h"
#include "charts/charts_window.h"
#include "charts/draw_history_window.h"
#include "core/stop_check.h"
#include "core/ticket.h"
#include "gui/chinese_ui.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"
#include "history/draw_file_import.h"
#include "prize/prize_check_dialog.h"
#include "workflow/history_notes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarvelio {

namespace {

// Builds the main window and drives its workflow of loading, importing, analysing, predicting and
// saving results. A command handler marks the window busy, gathers the shared lists, engines and
// parameter text its task needs, and passes the task to the window's worker. The task answers
// through a sink that posts closures to the UI thread, where they replace the window's lists and
// engines or append to the result pane; a completion then re-enables the controls. Lists sit
// behind shared pointers and are replaced, not edited, so a task or dialog keeps the snapshot it
// started with. The constructor sets the members first, then creates the widgets, then loads saved
// history, because each step uses what the one before it made.
QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

// Height of the result pane in text lines, handed to TextArea when the pane is created.
constexpr int kResultPaneLines = 20;

// The info line's and credit's gray and the slogans' blue, as named colours read them; the labels
// show them darker or lighter where the theme would make them hard to read.
const QColor kGrayText(QStringLiteral("gray"));
const QColor kBlueText(QStringLiteral("blue"));

// The menu entry that imports a history file, which a failed download points to.
constexpr const char* kFileMenu = "文件";
// Used both as the menu caption and inside kImportHint, so renaming the entry here keeps the hint
// in step with the menu.
constexpr const char* kImportEntry = "导入开奖数据...";
// Comes out as "可用 文件 → 导入开奖数据... 从本地文件导入". _update_data hands it to the download task.
const std::string kImportHint =
    std::string("可用 ") + kFileMenu + " → " + kImportEntry + " 从本地文件导入";

// The defaults quoted in this text (empty period, >=8, 100, rounding to 万位 ticked) repeat the
// initial values given to the widgets in _create_ui; change both together. The total of 15,000,000
// is 10^6 front combinations times 15 back numbers (0-14). _show_help appends the credit lines
// after it.
constexpr const char* kHelpText = R"(Tarvelio - 使用说明

【使用步骤】
1. 点击“联网更新数据”获取最新开奖
2. 点击“序列号化”将号码转为序列号
3. 点击“绝对值分析”统计差值规律
4. 点击“预测分析”生成推荐号码
5. 点击“开奖比对中奖”比对预测结果

【参数说明】
- 分析期数：分析最近多少期（留空=分析全部历史数据）
- 四舍五入到千位：对绝对值近似到千位
- 四舍五入到万位：对绝对值近似到万位，聚合更多数据（推荐）
- 最小次数：筛选高频绝对值的阈值（默认>=8）
- 最大预测：生成预测号码的最大数量

【七星彩规则】
- 前6位：每位0-9（按位匹配，位置必须对应）
- 后区：0-14
- 总组合：15,000,000注

【七星彩中奖规则】（按位匹配）
一等奖：6+1（前6位全中+后区中） 浮动奖，最高500万
二等奖：6+0（前6位全中）          浮动奖
三等奖：5+1（前5位中+后区中）      固定3000元
四等奖：5+0 或 4+1                 固定500元
五等奖：4+0 或 3+1                 固定30元
六等奖：3+0、2+1、1+1、0+1         固定5元

【默认参数设置】
- 分析期数：留空（分析全部历史数据）
- 四舍五入：默认勾选“到万位”
- 最小次数：默认>=8
- 最大预测：100注

)";

}  // namespace

// Posts every effect of a task to the window's UI thread, in the order the task reports them.
// Runs on the worker; touches nothing of the window itself.
class QXCLotteryAnalysisGUI::WindowSink : public TaskSink {
 public:
  WindowSink(std::shared_ptr<UiPoster> poster, QXCLotteryAnalysisGUI* window, std::stop_token stop)
      : poster_(std::move(poster)), window_(window), stop_(std::move(stop)) {}

  void log(const std::string& text) override {
    post([w = window_, t = text_of(text)] { w->_log(t); });
  }
  void store_draws(DrawList draws) override {
    post([w = window_, d = std::move(draws)] { w->qxc_data_ = d; });
  }
  void store_sequences(SequenceList sequences) override {
    post([w = window_, s = std::move(sequences)] { w->qxc_sequences_ = s; });
  }
  void store_engines(EngineSet engines) override {
    post([w = window_, e = std::move(engines)] { w->engines_ = e; });
  }
  void update_info() override {
    post([w = window_] { w->_update_info(); });
  }
  void show_info(const std::string& title, const std::string& text) override {
    post([w = window_, ti = text_of(title), te = text_of(text)] {
      w->dialogs_->information(w, ti, te);
    });
  }
  std::stop_token stop_token() const override { return stop_; }

 private:
  // Single route from the worker to the window. Actions that skipped it would run on the worker
  // thread, where Qt widgets may not be used.
  void post(std::function<void()> action) { poster_->post(std::move(action)); }

  std::shared_ptr<UiPoster> poster_;
  QXCLotteryAnalysisGUI* window_;
  std::stop_token stop_;
};

QXCLotteryAnalysisGUI::QXCLotteryAnalysisGUI(WindowOptions options)
    : worker_(this),
      slogan_interval_(options.slogan_interval),
      clock_(options.clock ? std::move(options.clock)
                           : [] { return QDateTime::currentDateTime(); }) {
  setWindowTitle(QStringLiteral("Tarvelio - ") + QString::fromUtf8(kMakerCredit));

  const ScreenArea screen = screen_area(options.screen_size, kMainWindowSize);
  screen_size_ = screen.size;
  // Before the window is first shown, so it appears in one step at its place.
  place_window(this, screen.size, screen.available, kMainWindowSize);

  data_fetcher_ = options.data_fetcher ? std::move(options.data_fetcher)
                                       : std::make_shared<const QXCDataFetcher>(std::cout);
  dialogs_ = options.dialogs ? std::move(options.dialogs) : std::make_shared<QtDialogs>();
  qxc_data_ = std::make_shared<const std::vector<DrawRecord>>();
  qxc_sequences_ = std::make_shared<const std::vector<SequenceEntry>>();
  ads_ = {
      QStringLiteral("🎯 七星彩按位匹配玩法，精准分析每一位数字"),
      QStringLiteral("📊 绝对值统计分析，发现历史数据中的隐藏规律"),
      QStringLiteral("🔮 智能预测分析，推荐下期可能的号码"),
      QStringLiteral("⚡ 联网自动更新数据，与官方开奖同步"),
      QStringLiteral("💬 Tarvelio 开发组出品，欢迎提出意见与建议"),
  };
  ad_idx_ = 0;

  _create_ui();
  _load_saved_data();
}

// A task still running is asked to stop, and whatever it posts from now on is dropped.
QXCLotteryAnalysisGUI::~QXCLotteryAnalysisGUI() = default;

void QXCLotteryAnalysisGUI::_create_ui() {
  _create_menu();

  auto* main_frame = new QWidget(this);
  setCentralWidget(main_frame);
  auto* main_layout = new QVBoxLayout(main_frame);
  main_layout->setContentsMargins(10, 10, 10, 10);
  Packer main_packer(main_layout);

  // 1. Info line.
  info_lbl_ = new QLabel(QStringLiteral("暂无数据"), main_frame);
  info_lbl_->setObjectName(QStringLiteral("info_lbl"));
  info_lbl_->setFont(QFont(QStringLiteral("Arial"), 10));
  keep_text_readable(info_lbl_, kGrayText);
  main_packer.add(info_lbl_, 0, 5, 0, Qt::AlignHCenter);

  // 2. Command buttons, two rows.
  const auto [buttons_box, buttons_layout] = captioned_frame("功能按钮", main_frame);
  auto make_button = [box = buttons_box](const char* caption, const char* name) {
    auto* button = new QPushButton(QString::fromUtf8(caption), box);
    button->setObjectName(QString::fromUtf8(name));
    return button;
  };
  btn_update_ = make_button("第一步：联网更新数据", "btn_update");
  btn_seq_ = make_button("第二步：序列号化", "btn_seq");
  btn_abs_ = make_button("第三步：绝对值分析", "btn_abs");
  btn_pred_ = make_button("第四步：预测分析", "btn_pred");
  btn_10k_ = make_button("万位队伍分析", "btn_10k");
  btn_check_ = make_button("开奖比对中奖", "btn_check");
  Packer buttons_packer(buttons_layout);
  buttons_packer.add(row_of({{btn_update_, 5}, {btn_seq_, 5}, {btn_abs_, 5}}), 2, 2);
  buttons_packer.add(row_of({{btn_pred_, 5}, {btn_10k_, 5}, {btn_check_, 5}}), 2, 2);
  buttons_packer.finish(false);
  main_packer.add(buttons_box, 5, 5);

  // 3. Parameters, two rows.
  const auto [params_box, params_layout] = captioned_frame("参数设置", main_frame);
  auto make_entry = [box = params_box](const char* name, const char* initial) {
    auto* entry = new QLineEdit(QString::fromUtf8(initial), box);
    entry->setObjectName(QString::fromUtf8(name));
    set_width_in_chars(entry, 10);
    return entry;
  };
  auto make_check = [box = params_box](const char* caption, const char* name, bool on) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), box);
    check->setObjectName(QString::fromUtf8(name));
    check->setChecked(on);
    return check;
  };
  auto make_label = [box = params_box](const char* caption) {
    return new QLabel(QString::fromUtf8(caption), box);
  };
  ent_period_ = make_entry("ent_period", "");
  ent_min_ = make_entry("ent_min", ">=8");
  ent_max_ = make_entry("ent_max", "100");
  round_var_ = make_check("四舍五入到千位", "round_var", false);
  round_10k_var_ = make_check("四舍五入到万位", "round_10k_var", true);
  Packer params_packer(params_layout);
  params_packer.add(
      row_of(
          {{make_label("分析期数:"), 0}, {ent_period_, 5}, {round_var_, 10}, {round_10k_var_, 10}}),
      2, 2);
  params_packer.add(row_of({{make_label("最小次数:"), 0},
                            {ent_min_, 5},
                            {make_label("最大预测:"), 10},
                            {ent_max_, 5}}),
                    2, 2);
  params_packer.finish(false);
  main_packer.add(params_box, 5, 5);

  // 4. Progress row.
  auto* progress_frame = new QWidget(main_frame);
  progress_ = new QProgressBar(progress_frame);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setFixedWidth(400);
  progress_->setTextVisible(false);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  // The 停止 button keeps the bar's gap to the status. Hidden, it takes no room, gap included:
  // the status then sits where it always has.
  stop_frame_ = new QWidget(progress_frame);
  stop_btn_ = named_button(QStringLiteral("停止"), QStringLiteral("btn_stop"), stop_frame_);
  auto* stop_layout = new QHBoxLayout(stop_frame_);
  stop_layout->setContentsMargins(0, 0, 10, 0);
  stop_layout->addWidget(stop_btn_);
  stop_frame_->setVisible(false);
  // The row is as high as the button from the start, so that nothing below it moves when the
  // button shows.
  progress_frame->setMinimumHeight(stop_frame_->sizeHint().height());
  status_ = new QLabel(QStringLiteral("就绪"), progress_frame);
  status_->setObjectName(QStringLiteral("status"));
  QHBoxLayout* progress_layout = row_of({{progress_, 10}, {stop_frame_, 0}, {status_, 0}});
  progress_layout->setContentsMargins(0, 0, 0, 0);
  progress_frame->setLayout(progress_layout);
  main_packer.add(progress_frame, 5, 5);

  // 5. Results: tool row and the pane.
  const auto [results_box, results_layout] = captioned_frame("分析结果", main_frame);
  auto make_tool = [this, box = results_box](const char* caption,
                                             void (QXCLotteryAnalysisGUI::*command)()) -> Spaced {
    auto* button = new QPushButton(QString::fromUtf8(caption), box);
    connect(button, &QPushButton::clicked, this, command);
    return {button, 2};
  };
  Packer results_packer(results_layout);
  results_packer.add(row_of({make_tool("📋 复制", &QXCLotteryAnalysisGUI::_copy),
                             make_tool("📄 粘贴", &QXCLotteryAnalysisGUI::_paste),
                             make_tool("🗑️ 清空", &QXCLotteryAnalysisGUI::_clear),
                             make_tool("💾 保存", &QXCLotteryAnalysisGUI::_save),
                             make_tool("📁 另存为", &QXCLotteryAnalysisGUI::_save_as)}),
                     0, 5);
  txt_ = new TextArea(kResultPaneLines, results_box);
  txt_->setObjectName(QStringLiteral("txt"));
  txt_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txt_->setWordWrapMode(QTextOption::WordWrap);
  txt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The reports line up their columns in characters.
  txt_->setFont(with_chinese_fallback(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
  // Reports can be long; the program's own appends are not the user's edits to undo.
  txt_->setUndoRedoEnabled(false);
  results_packer.add(txt_, 0, 0, 1);
  results_packer.finish(false);
  main_packer.add(results_box, 5, 5, 1);

  // 6. Bottom bar: credit on the left, slogans on the right.
  auto* bottom_frame = new QWidget(main_frame);
  auto* bottom_layout = new QHBoxLayout(bottom_frame);
  bottom_layout->setContentsMargins(0, 0, 0, 0);
  auto* credit_lbl = new QLabel(QString::fromUtf8(kMakerCredit), bottom_frame);
  credit_lbl->setObjectName(QStringLiteral("credit_lbl"));
  keep_text_readable(credit_lbl, kGrayText);
  ad_lbl_ = new QLabel(ads_[0], bottom_frame);
  ad_lbl_->setObjectName(QStringLiteral("ad_lbl"));
  keep_text_readable(ad_lbl_, kBlueText);
  bottom_layout->addWidget(credit_lbl);
  bottom_layout->addStretch(1);
  bottom_layout->addWidget(ad_lbl_);
  main_packer.add(bottom_frame, 5, 0);
  main_packer.finish(false);

  connect(btn_update_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_update_data);
  connect(btn_seq_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_analyze_seq);
  connect(btn_abs_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_abs_analysis);
  connect(btn_pred_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_predict);
  connect(btn_10k_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_ten_thousand);
  connect(btn_check_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_show_prize_check);
  connect(stop_btn_, &QPushButton::clicked, this, &QXCLotteryAnalysisGUI::_stop_task);
  stop_key_ =
      new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QXCLotteryAnalysisGUI::_stop_task);
  stop_key_->setEnabled(false);

  ad_timer_ = new QTimer(this);
  ad_timer_->setSingleShot(true);
  connect(ad_timer_, &QTimer::timeout, this, &QXCLotteryAnalysisGUI::_scroll_ad);
  _scroll_ad();
}

void QXCLotteryAnalysisGUI::_create_menu() {
  QMenuBar* bar = menuBar();
  QMenu* file_menu = bar->addMenu(QString::fromUtf8(kFileMenu));
  import_action_ = file_menu->addAction(QString::fromUtf8(kImportEntry), this,
                                        &QXCLotteryAnalysisGUI::_import_data);
  entry_action_ = file_menu->addAction(QStringLiteral("手动录入开奖号码..."), this,
                                       &QXCLotteryAnalysisGUI::_enter_draw);
  replace_action_ = file_menu->addAction(QStringLiteral("导入并替换全部数据..."), this,
                                         &QXCLotteryAnalysisGUI::_import_replacing);
  file_menu->addAction(QStringLiteral("导出结果 (Ctrl+S)"), this, &QXCLotteryAnalysisGUI::_save);
  file_menu->addSeparator();
  file_menu->addAction(QStringLiteral("退出"), qApp, &QCoreApplication::quit);
  QMenu* tools_menu = bar->addMenu(QStringLiteral("工具"));
  tools_menu->addAction(QStringLiteral("开奖比对中奖"), this,
                        &QXCLotteryAnalysisGUI::_show_prize_check);
  tools_menu->addAction(QStringLiteral("统计图表"), this, &QXCLotteryAnalysisGUI::_show_charts);
  tools_menu->addAction(QStringLiteral("开奖历史"), this, [this] {
    DrawHistoryWindow::show_for(
        this, [this] { return qxc_data_; }, DrawHistorySettings{dialogs_});
  });
  QMenu* help_menu = bar->addMenu(QStringLiteral("帮助"));
  help_menu->addAction(QStringLiteral("使用说明 (F1)"), this, &QXCLotteryAnalysisGUI::_show_help);
  help_menu->addSeparator();
  help_menu->addAction(QStringLiteral("关于"), this, &QXCLotteryAnalysisGUI::_show_about);

  // The keys live on the window rather than on the entries, so that Ctrl+Shift+S saves too.
  new QShortcut(QKeySequence(Qt::Key_F1), this, this, &QXCLotteryAnalysisGUI::_show_help);
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::SHIFT | Qt::Key_S}) {
    new QShortcut(QKeySequence(keys), this, this, &QXCLotteryAnalysisGUI::_save);
  }
}

// Appends one message and its line break at the end of the pane, then scrolls to the bottom. It
// works on the widget, so it belongs to the UI thread; tasks reach it through the sink.
void QXCLotteryAnalysisGUI::_log(const QString& msg) {
  // A cursor of its own: the user's cursor and selection stay where they are.
  QTextCursor end(txt_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(msg + QLatin1Char('\n'));
  QScrollBar* scroll = txt_->verticalScrollBar();
  scroll->setValue(scroll->maximum());
}

// Shows the number of draws and the newest one. The list must be ordered newest first, since
// front() is taken as the latest draw; the empty check has to come before it because front() on an
// empty vector is undefined.
void QXCLotteryAnalysisGUI::_update_info() {
  if (!qxc_data_ || qxc_data_->empty()) {
    info_lbl_->setText(QStringLiteral("暂无数据"));
    return;
  }
  const DrawRecord& newest = qxc_data_->front();
  const std::string line = "共" + std::to_string(qxc_data_->size()) + "期 | 最新：" + newest.issue +
                           "期 (" + newest.date.to_string() + ") " +
                           ticket_text(newest.front_numbers, newest.back_number);
  info_lbl_->setText(text_of(line));
}

// Moves to the next slogan and rearms the timer. With five slogans, index 3 goes to 4, and 4 goes
// to (4 + 1) % 5 = 0.
void QXCLotteryAnalysisGUI::_scroll_ad() {
  ad_idx_ = (ad_idx_ + 1) % static_cast<int>(ads_.size());
  ad_lbl_->setText(ads_[static_cast<std::size_t>(ad_idx_)]);
  ad_timer_->start(slogan_interval_);
}

void QXCLotteryAnalysisGUI::_load_saved_data() {
  try {
    if (!std::filesystem::exists(kHistoryFileName)) return;
    // A large history is read on a worker, so that the window appears at once; its line and
    // summary follow as soon as it is read, and the workflow waits for it like for any task.
    std::error_code size_error;
    const auto size = std::filesystem::file_size(kHistoryFileName, size_error);
    if (!size_error && size > kLoadAfterShowBytes) {
      _start_task(QStringLiteral("正在加载本地数据..."));
      _run_in_thread([fetcher = data_fetcher_, day = today()](TaskSink& sink) {
        return load_history_task(*fetcher, sink, std::cout, kHistoryFileName, day);
      });
      return;
    }
    SkippedLines left_out;
    auto draws = std::make_shared<const std::vector<DrawRecord>>(
        data_fetcher_->load_from_file(kHistoryFileName, &left_out));
    qxc_data_ = draws;
    // The saved history is studied at once, without waiting for a download.
    if (!draws->empty()) engines_ = make_engine_set(std::cout);
    _log(text_of(loaded_history_text(draws->size())));
    if (const std::string note = left_out_history_text(left_out); !note.empty()) {
      _log(text_of(note));
    }
    if (const std::string stale = staleness_text(*draws, today()); !stale.empty()) {
      _log(text_of(stale));
    }
    _update_info();
  } catch (const std::exception& e) {
    _log(text_of(std::string("加载失败：") + e.what()));
  }
}

void QXCLotteryAnalysisGUI::_start_task(const QString& msg) {
  progress_->setRange(0, 0);  // indeterminate: the bar animates
  status_->setText(msg);
  for (QPushButton* button : {btn_update_, btn_seq_, btn_abs_, btn_pred_, btn_10k_}) {
    button->setEnabled(false);
  }
  // They start a task like the workflow buttons.
  for (QAction* entry : {import_action_, entry_action_, replace_action_}) entry->setEnabled(false);
}

void QXCLotteryAnalysisGUI::_task_done() {
  progress_->setRange(0, 1);
  progress_->setValue(0);
  stopped_text_.clear();
  stop_frame_->setVisible(false);
  stop_key_->setEnabled(false);
  status_->setText(QStringLiteral("就绪"));
  for (QPushButton* button : {btn_update_, btn_seq_, btn_abs_, btn_pred_, btn_10k_, btn_check_}) {
    button->setEnabled(true);
  }
  for (QAction* entry : {import_action_, entry_action_, replace_action_}) entry->setEnabled(true);
}

void QXCLotteryAnalysisGUI::_stop_task() {
  if (stopped_text_.isEmpty() || !stop_btn_->isEnabled()) return;
  stop_btn_->setEnabled(false);
  status_->setText(QStringLiteral("正在停止..."));
  worker_.request_stop(Worker::AfterStop::run_completion);
}

// Shortcut for tasks that use the ordinary runner; _predict calls start_worker itself because it
// needs a different one.
void QXCLotteryAnalysisGUI::_run_in_thread(Task task_func) {
  start_worker(run_task, std::move(task_func));
}

void QXCLotteryAnalysisGUI::start_worker(Runner runner, Task task, const QString& stopped_text) {
  // A download or an import ends early on a stop, before it writes anything; the other tasks run
  // to their end. A stop as the window goes drops whatever they post; one the user asked for
  // lets the completion say whether the task stopped or had ended first.
  auto job = [runner, task = std::move(task), poster = worker_.poster(),
              window = this](std::stop_token stop) mutable -> Worker::Completion {
    bool stopped = false;
    try {
      WindowSink sink(poster, window, std::move(stop));
      runner(sink, [&] { return task(sink); });
    } catch (const Stopped&) {
      stopped = true;
    }
    return [window, stopped] {
      if (stopped && !window->stopped_text_.isEmpty()) window->_log(window->stopped_text_);
      window->_task_done();
    };
  };
  // The buttons that start tasks stay disabled while one runs, so the worker is idle here.
  if (const auto started = worker_.start(std::move(job)); !started) {
    // No thread to run the task on, or a task still running: report it like a failure inside
    // the task. A task still running ends the busy state itself.
    _log(text_of(std::string("错误：") + started.error()));
    if (!worker_.busy()) _task_done();
    return;
  }
  if (stopped_text.isEmpty()) return;
  stopped_text_ = stopped_text;
  stop_btn_->setEnabled(true);
  stop_frame_->setVisible(true);
  stop_key_->setEnabled(true);
}

// Takes a copy of the inputs on the UI thread. Handlers call it while building their closure, so
// the worker gets plain strings and a rounding choice, and edits made during a run do not affect
// that run.
AnalysisParameters QXCLotteryAnalysisGUI::read_parameters() const {
  AnalysisParameters parameters;
  parameters.period_text = ent_period_->text().toStdString();
  parameters.min_text = ent_min_->text().toStdString();
  parameters.max_text = ent_max_->text().toStdString();
  parameters.rounding = rounding_of(round_var_->isChecked(), round_10k_var_->isChecked());
  return parameters;
}

void QXCLotteryAnalysisGUI::_update_data() {
  _start_task(QStringLiteral("正在更新数据..."));
  start_worker(
      run_task,
      [fetcher = data_fetcher_, day = today()](TaskSink& sink) {
        return update_task(*fetcher, sink, std::cout, kHistoryFileName, kImportHint, day);
      },
      QStringLiteral("已停止更新"));
}

void QXCLotteryAnalysisGUI::_import_data() { import_file(HistoryWrite::merge); }

void QXCLotteryAnalysisGUI::_import_replacing() { import_file(HistoryWrite::replace); }

void QXCLotteryAnalysisGUI::import_file(HistoryWrite how) {
  OpenFileRequest request;
  request.title = QStringLiteral("导入开奖数据");
  // "*" rather than "*.*": a saved draw source or history file may have no extension.
  request.filters = {QStringLiteral("开奖数据文件 (*.txt *.csv *.tsv *.xlsx)"),
                     QStringLiteral("所有文件 (*)")};
  const std::optional<QString> path = dialogs_->open_file_name(this, request);
  if (!path) return;
  // Draws the file lacks are lost for good, so the user confirms it once more.
  if (how == HistoryWrite::replace &&
      !dialogs_->question(this, QStringLiteral("替换本地数据"),
                          QStringLiteral("用导入的数据替换全部本地数据？"))) {
    return;
  }
  _start_task(QStringLiteral("正在更新数据..."));
  start_worker(
      run_task,
      [fetcher = data_fetcher_, file = path->toStdString(), how, day = today()](TaskSink& sink) {
        return import_task(file, *fetcher, sink, std::cout, kHistoryFileName, how, day);
      },
      QStringLiteral("已停止导入"));
}

void QXCLotteryAnalysisGUI::_enter_draw() {
  const Date day = today();
  new ManualEntryDialog(
      this, qxc_data_,
      ManualEntrySettings{
          dialogs_, day, [this, day](DrawRecord draw) {
            _start_task(QStringLiteral("正在更新数据..."));
            _run_in_thread([fetcher = data_fetcher_, draw = std::move(draw), day](TaskSink& sink) {
              return manual_entry_task(draw, *fetcher, sink, std::cout, kHistoryFileName, day);
            });
          }});
}

Date QXCLotteryAnalysisGUI::today() const {
  const QDate day = clock_().date();
  return Date{day.year(), day.month(), day.day()};
}

// Takes the current draws and engines by value. Results come back through the sink, so the
// sequences reach qxc_sequences_ only after the task has stored them; the later steps read that
// member.
void QXCLotteryAnalysisGUI::_analyze_seq() {
  _start_task(QStringLiteral("正在序列号化..."));
  _run_in_thread([draws = qxc_data_, engines = engines_](TaskSink& sink) {
    return sequence_task(draws, engines, sink);
  });
}

// Works on the sequences stored by the previous step together with the parameters as they stand at
// the click.
void QXCLotteryAnalysisGUI::_abs_analysis() {
  _start_task(QStringLiteral("正在绝对值分析..."));
  _run_in_thread([sequences = qxc_sequences_, engines = engines_, parameters = read_parameters()](
                     TaskSink& sink) { return abs_task(sequences, engines, parameters, sink); });
}

void QXCLotteryAnalysisGUI::_predict() {
  _start_task(QStringLiteral("正在预测..."));
  // Uses run_prediction_task in place of run_task; the busy state and completion work as for the
  // other tasks.
  start_worker(run_prediction_task,
               [sequences = qxc_sequences_, engines = engines_, parameters = read_parameters()](
                   TaskSink& sink) { return predict_task(sequences, engines, parameters, sink); });
}

void QXCLotteryAnalysisGUI::_ten_thousand() {
  _start_task(QStringLiteral("正在万位分析..."));
  _run_in_thread([sequences = qxc_sequences_, engines = engines_](TaskSink& sink) {
    return ten_thousand_task(sequences, engines, sink);
  });
}

// Copies the selection, or the whole pane when nothing is selected. The whole-pane copy gets a
// closing line break, as the saved file does, so an empty pane yields a single newline.
void QXCLotteryAnalysisGUI::_copy() {
  const QTextCursor user = txt_->textCursor();
  QString text;
  if (user.hasSelection()) {
    text = user.selectedText();
    // Qt's selectedText separates paragraphs with U+2029 instead of a newline; without this, other
    // programs would not see line breaks.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  } else {
    text = plain_text_of(txt_) + QLatin1Char('\n');
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

// Inserts the clipboard text without replacing the selection, then rebuilds the user's cursor. An
// empty clipboard, or one without text, gives a warning and leaves the pane alone.
void QXCLotteryAnalysisGUI::_paste() {
  try {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) {
      dialogs_->warning(this, QStringLiteral("警告"), QStringLiteral("剪贴板为空"));
      return;
    }
    // The text goes in at the cursor; the selection keeps covering the text it covered.
    QTextCursor user = txt_->textCursor();
    const int anchor = user.anchor();
    const int position = user.position();
    // A second cursor does the insertion, because insertText on a cursor with a selection would
    // delete the selected text first.
    QTextCursor at(txt_->document());
    at.setPosition(position);
    at.insertText(text);
    // Measured from the cursor's movement rather than from the clipboard string, so it counts the
    // characters the document really took in.
    const int inserted = at.position() - position;
    // Three cases. No selection at 4 with 3 characters pasted: the cursor moves to 7. Anchor 2,
    // position 5: the text goes in after the selection, which stays 2 to 5. Anchor 5, position 2:
    // the text goes in before it, so both ends shift and the selection becomes anchor 8, position
    // 5. setPosition alone moves both ends; KeepAnchor then extends the selection.
    if (anchor == position) {
      user.setPosition(position + inserted);
    } else if (anchor < position) {
      user.setPosition(anchor);
      user.setPosition(position, QTextCursor::KeepAnchor);
    } else {  // the selected text now starts after the pasted text
      user.setPosition(anchor + inserted);
      user.setPosition(position + inserted, QTextCursor::KeepAnchor);
    }
    txt_->setTextCursor(user);
  } catch (const std::exception& e) {
    dialogs_->error(this, QStringLiteral("错误"), QStringLiteral("粘贴失败：") + text_of(e.what()));
  }
}

// Asks first, since undo is switched off for the pane and cleared text cannot be brought back.
void QXCLotteryAnalysisGUI::_clear() {
  if (dialogs_->question(this, QStringLiteral("确认"), QStringLiteral("确定清空？"))) {
    txt_->clear();
  }
}

// Stamps the proposed name to the minute, while _save_as goes to the second: at 14:07:09 the name
// ends in 1407 here and in 140709 there. Both open the file dialog.
void QXCLotteryAnalysisGUI::_save() { save_pane(QString(), QStringLiteral("yyyyMMdd_HHmm")); }

void QXCLotteryAnalysisGUI::_save_as() {
  save_pane(QStringLiteral("另存为"), QStringLiteral("yyyyMMdd_HHmmss"));
}

void QXCLotteryAnalysisGUI::save_pane(const QString& dialog_title, const QString& stamp_format) {
  save_text_as(*dialogs_, this,
               text_file_request(
                   dialog_title, QCoreApplication::applicationDirPath(),
                   QStringLiteral("七星彩分析结果_%1.txt").arg(clock_().toString(stamp_format))),
               plain_text_of(txt_) + QLatin1Char('\n'));
}

void QXCLotteryAnalysisGUI::_show_help() {
  auto* help = new QWidget(this, Qt::Window);
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->setWindowTitle(QStringLiteral("使用说明"));
  help->resize(700, 600);
  auto* layout = new QVBoxLayout(help);
  layout->setContentsMargins(10, 10, 10, 10);
  auto* text = new QPlainTextEdit(help);
  text->setObjectName(QStringLiteral("help_text"));
  text->setWordWrapMode(QTextOption::WordWrap);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text->setFont(QFont(QStringLiteral("Arial"), 10));
  text->setPlainText(QString::fromUtf8(kHelpText) + QString::fromUtf8(kCreditLines));
  text->setReadOnly(true);
  layout->addWidget(text);
  new QShortcut(QKeySequence(Qt::Key_Escape), help, help, &QWidget::close);
  help->show();
}

// TARVELIO_RELEASE must be a string literal macro, because it is joined to its neighbours at
// compile time.
void QXCLotteryAnalysisGUI::_show_about() {
  dialogs_->information(
      this, QStringLiteral("关于"),
      QStringLiteral("Tarvelio v" TARVELIO_RELEASE "\n\n") + QString::fromUtf8(kCreditLines));
}

void QXCLotteryAnalysisGUI::_show_prize_check() {
  // The dialog shows itself, belongs to this window and deletes itself when closed. It keeps
  // the draw list of this moment, which later updates replace but never change.
  new QXCPrizeCheckDialog(
      this, qxc_data_, std::cout,
      PrizeCheckSettings{data_fetcher_->qxc_url, dialogs_, screen_size_, clock_});
}

void QXCLotteryAnalysisGUI::_show_charts() {
  // One charts window at a time; choosing the entry again brings it forward with fresh figures.
  for (ChartsWindow* open : findChildren<ChartsWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!open->isVisible()) continue;  // closed, and about to be deleted
    open->refresh();
    open->raise();
    open->activateWindow();
    return;
  }
  if (!charts_memory_) charts_memory_ = std::make_shared<ChartsMemory>();
  new ChartsWindow(
      this,
      [this] {
        return ChartInputs{qxc_data_, read_parameters()};
      },
      ChartsSettings{.dialogs = dialogs_, .memory = charts_memory_});
}

}  // namespace tarvelio
