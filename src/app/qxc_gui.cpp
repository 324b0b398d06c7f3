/*
 * Builds the main window and connects its buttons to analysis tasks on detached worker threads. A
 * click marks the window busy, copies the inputs the task needs into a closure and starts a
 * worker. The task reports through a sink that turns each effect into an action posted to the UI
 * thread, where lists are replaced and text is logged. A last post makes the window idle again.
 * Worker and window share only the poster and lists that are replaced whole, so the window pointer
 * held by a worker is dereferenced only inside posted actions.
 */
#include "app/qxc_gui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace tarvelio {

namespace {

// Rounds toward minus infinity, so that an odd negative difference still moves left.
int floor_half(int value) { return value >= 0 ? value / 2 : (value - 1) / 2; }

// Lays out children one after another, Tk-style: each child has its own spacing before and
// after it, and the spacings of neighbours add up.
class Packer {
 public:
  // The layout's own spacing is set to zero because the style's default gap would otherwise be
  // added to each spacing worked out here.
  explicit Packer(QBoxLayout* layout) : layout_(layout) { layout_->setSpacing(0); }

  // The space after a child is only remembered here; the next add() or finish() inserts it as one
  // gap. A child with 5 after it followed by one with 10 before it ends up 15 away.
  void add(QWidget* widget, int before, int after, int stretch = 0, Qt::Alignment align = {}) {
    space(before);
    layout_->addWidget(widget, stretch, align);
    pending_ = after;
  }
  void add(QLayout* layout, int before, int after, int stretch = 0) {
    space(before);
    layout_->addLayout(layout, stretch);
    pending_ = after;
  }
  // Closes the line: the last child's spacing, then free room, so that children line up
  // from the start.
  void finish(bool stretch_after) {
    // Without this the room asked for after the last child would be lost, since no further add()
    // comes to insert it.
    space(0);
    if (stretch_after) layout_->addStretch(1);
  }

 private:
  // Merges the room left over from the previous child with the room before the next one. A sum of
  // zero inserts nothing, and pending_ is cleared so that the same gap is not counted twice.
  void space(int before) {
    if (pending_ + before > 0) layout_->addSpacing(pending_ + before);
    pending_ = 0;
  }

  QBoxLayout* layout_;
  int pending_ = 0;
};

// One item of a row. Since pads add up, two neighbours with a pad of 5 stand 10 apart, while the
// first is 5 from the row's start.
struct Spaced {
  QWidget* widget;
  int pad;  // room on either side
};

// A row of widgets lined up from the left.
QHBoxLayout* row_of(std::initializer_list<Spaced> items) {
  // Created without a parent: the layout or widget that later receives the row takes ownership of
  // it.
  auto* row = new QHBoxLayout;
  Packer packer(row);
  for (const auto& [widget, pad] : items) packer.add(widget, pad, pad);
  packer.finish(true);
  return row;
}

// A frame with a caption and an inner margin of 10, whose children are stacked top to bottom.
std::pair<QGroupBox*, QVBoxLayout*> captioned_frame(const char* caption, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(10, 10, 10, 10);
  return {box, layout};
}

// The result pane: a plain-text area that asks for 20 lines of height at first.
class ResultPane : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

  // Keeps the base width and replaces only the height. With a line spacing of 16, a frame of 1 and
  // a document margin of 4 the hint is 20 * 16 + 2 + 8 = 330. It is only a wish: the layout may
  // still stretch the pane.
  QSize sizeHint() const override {
    const QSize base = QPlainTextEdit::sizeHint();
    const int margins = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin());
    return {base.width(), fontMetrics().lineSpacing() * kInitialLines + margins};
  }

 private:
  static constexpr int kInitialLines = 20;
};

// An entry as wide as `chars` digits, frame and inner margins included.
void set_width_in_chars(QLineEdit* entry, int chars) {
  // The line edit's own hint is 17 "x" wide plus its margins; keep the margins.
  const QFontMetrics metrics = entry->fontMetrics();
  // With a hint of 150 and an "x" 7 wide, the margins are 150 - 119 = 31; ten digits 8 wide then
  // give a fixed width of 111.
  const int margins = entry->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
  entry->setFixedWidth(margins + chars * metrics.horizontalAdvance(QLatin1Char('0')));
}

// Reads the bytes as UTF-8, which the Chinese texts built in std::string depend on.
QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// A window larger than the screen gets a negative origin, so it overhangs on both sides. For
// 1200x800 on 1920x1080 the result is (360, 140); on 1023x768 the differences -177 and -32 give
// (-89, -16).
QPoint centred_origin(QSize screen, QSize window) {
  return {floor_half(screen.width() - window.width()),
          floor_half(screen.height() - window.height())};
}

// Posts every effect of a task to the window's UI thread, in the order the task reports them.
// Runs on the worker; touches nothing of the window itself.
class QXCLotteryAnalysisGUI::WindowSink : public TaskSink {
 public:
  // The poster is shared because the worker may still use it after the window is gone; the window
  // is a plain pointer that must not be dereferenced outside a posted action.
  WindowSink(std::shared_ptr<UiPoster> poster, QXCLotteryAnalysisGUI* window)
      : poster_(std::move(poster)), window_(window) {}

  // The text is converted and copied into the action before the call returns, because the caller's
  // string may be gone by the time the UI thread runs it.
  void log(const std::string& text) override {
    post([w = window_, t = text_of(text)] { w->_log(t); });
  }
  // Replaces the window's pointer rather than the list behind it, so a task that captured the
  // earlier list keeps reading it unchanged.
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
  // Both strings are owned by the action, and dialogs_ is looked up only when it runs on the UI
  // thread.
  void show_info(const std::string& title, const std::string& text) override {
    post([w = window_, ti = text_of(title), te = text_of(text)] {
      w->dialogs_->information(w, ti, te);
    });
  }

 private:
  // The one way out of the sink: every effect goes through the same poster, which is what keeps
  // their order.
  void post(std::function<void()> action) { poster_->post(std::move(action)); }

  std::shared_ptr<UiPoster> poster_;
  QXCLotteryAnalysisGUI* window_;
};

// The order of the steps matters. The slogans and their interval must be set before _create_ui(),
// which shows a slogan and starts the timer. The fetcher, the result pane and the info line must
// exist before _load_saved_data(), which uses them.
QXCLotteryAnalysisGUI::QXCLotteryAnalysisGUI(WindowOptions options)
    : poster_(std::make_shared<UiPoster>(this)), slogan_interval_(options.slogan_interval) {
  setWindowTitle(QStringLiteral("Tarvelio - ") + QString::fromUtf8(kMakerCredit));

  // The size given in the options wins, then the primary screen's. With neither, the screen counts
  // as being as large as the window, which puts the origin at (0, 0).
  QSize screen = kMainWindowSize;
  if (options.screen_size) {
    screen = *options.screen_size;
  } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = primary->size();
  }
  // Both before the window is first shown, so it appears in one step at its place.
  resize(kMainWindowSize);
  move(centred_origin(screen));

  data_fetcher_ = options.data_fetcher ? std::move(options.data_fetcher)
                                       : std::make_shared<const QXCDataFetcher>();
  dialogs_ = options.dialogs ? std::move(options.dialogs) : std::make_shared<QtDialogs>();
  // Both lists start empty rather than null, so a command used before any data is loaded hands its
  // task a valid pointer.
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

QXCLotteryAnalysisGUI::~QXCLotteryAnalysisGUI() {
  // A worker may outlive the window: from now on its posts are dropped.
  poster_->detach();
}

// Called once, from the constructor. The sections are added from top to bottom, and only the
// result box has a stretch factor, so it takes the extra height when the window grows.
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
  info_lbl_->setStyleSheet(QStringLiteral("color: gray;"));
  main_packer.add(info_lbl_, 0, 5, 0, Qt::AlignHCenter);

  // 2. Command buttons, two rows.
  const auto [buttons_box, buttons_layout] = captioned_frame("功能按钮", main_frame);
  // The box is captured under a name of its own because C++17 does not let a lambda capture a
  // structured binding directly.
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
  // Each row has 2 above and below, so the two rows of buttons are 4 apart.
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
  // The entries hold free text, such as the comparison in the minimum field; nothing is parsed
  // here, and read_parameters() passes it on as typed.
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
  // A range of 0 to 1 at value 0 draws an empty, still bar. This is the idle state that
  // _task_done() restores.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  status_ = new QLabel(QStringLiteral("就绪"), progress_frame);
  status_->setObjectName(QStringLiteral("status"));
  QHBoxLayout* progress_layout = row_of({{progress_, 10}, {status_, 0}});
  // As the top layout of its own widget this row would get the style's margins, which would push
  // it out of line with the other sections.
  progress_layout->setContentsMargins(0, 0, 0, 0);
  progress_frame->setLayout(progress_layout);
  main_packer.add(progress_frame, 5, 5);

  // 5. Results: tool row and the pane.
  const auto [results_box, results_layout] = captioned_frame("分析结果", main_frame);
  auto make_tool = [box = results_box](const char* caption) -> Spaced {
    return {new QPushButton(QString::fromUtf8(caption), box), 2};
  };
  Packer results_packer(results_layout);
  results_packer.add(row_of({make_tool("📋 复制"), make_tool("📄 粘贴"), make_tool("🗑️ 清空"),
                             make_tool("💾 保存"), make_tool("📁 另存为")}),
                     0, 5);
  txt_ = new ResultPane(results_box);
  txt_->setObjectName(QStringLiteral("txt"));
  txt_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txt_->setWordWrapMode(QTextOption::WordWrap);
  // A scroll bar that is always there keeps the text width constant, so long reports do not rewrap
  // when they outgrow the pane.
  txt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The reports line up their columns in characters.
  txt_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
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
  credit_lbl->setStyleSheet(QStringLiteral("color: gray;"));
  ad_lbl_ = new QLabel(ads_[0], bottom_frame);
  ad_lbl_->setObjectName(QStringLiteral("ad_lbl"));
  ad_lbl_->setStyleSheet(QStringLiteral("color: blue;"));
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

  ad_timer_ = new QTimer(this);
  // Single-shot, because _scroll_ad() starts it again on each run.
  ad_timer_->setSingleShot(true);
  connect(ad_timer_, &QTimer::timeout, this, &QXCLotteryAnalysisGUI::_scroll_ad);
  // This first call starts the cycle; without it the timer would never fire.
  _scroll_ad();
}

void QXCLotteryAnalysisGUI::_create_menu() {
  QMenuBar* bar = menuBar();
  QMenu* file_menu = bar->addMenu(QStringLiteral("文件"));
  bar->addMenu(QStringLiteral("工具"));
  bar->addMenu(QStringLiteral("帮助"));
  file_menu->addAction(QStringLiteral("退出"), qApp, &QCoreApplication::quit);
}

// Needs the pane to exist and must run on the UI thread; workers reach it through
// WindowSink::log().
void QXCLotteryAnalysisGUI::_log(const QString& msg) {
  // A cursor of its own: the user's cursor and selection stay where they are.
  QTextCursor end(txt_->document());
  end.movePosition(QTextCursor::End);
  // The line end comes after the message, so the pane always ends in an empty line on which the
  // next message starts.
  end.insertText(msg + QLatin1Char('\n'));
  QScrollBar* scroll = txt_->verticalScrollBar();
  // The maximum is read after the insertion, so that it includes the new lines.
  scroll->setValue(scroll->maximum());
}

// Relies on the draws being sorted newest first, since it shows the front one. It reads only
// qxc_data_, so it must be called again after that list is replaced.
void QXCLotteryAnalysisGUI::_update_info() {
  if (!qxc_data_ || qxc_data_->empty()) {
    info_lbl_->setText(QStringLiteral("暂无数据"));
    return;
  }
  const DrawRecord& newest = qxc_data_->front();
  std::string digits;
  // The front numbers are joined without separators and the back number follows a plus sign: 0, 4,
  // 7, 1, 9, 2 and 11 read "047192+11".
  for (const int value : newest.front_numbers) digits += std::to_string(value);
  const std::string line = "共" + std::to_string(qxc_data_->size()) + "期 | 最新：" + newest.issue +
                           "期 (" + newest.date.to_string() + ") " + digits + "+" +
                           std::to_string(newest.back_number);
  info_lbl_->setText(text_of(line));
}

void QXCLotteryAnalysisGUI::_scroll_ad() {
  // Wraps at the end of the list: with five slogans, index 4 is followed by (4 + 1) % 5 = 0.
  ad_idx_ = (ad_idx_ + 1) % static_cast<int>(ads_.size());
  ad_lbl_->setText(ads_[static_cast<std::size_t>(ad_idx_)]);
  ad_timer_->start(slogan_interval_);
}

// Runs on the calling thread, so the constructor waits for the file to be read. A missing file is
// a normal first start and leaves no message; an exception is written to the pane and does not
// stop the window from opening.
void QXCLotteryAnalysisGUI::_load_saved_data() {
  try {
    if (!std::filesystem::exists(kHistoryFileName)) return;
    auto draws = std::make_shared<const std::vector<DrawRecord>>(data_fetcher_->load_from_file());
    // Reached only after the whole file has loaded, so a failure leaves the previous list in
    // place.
    qxc_data_ = draws;
    _log(text_of("从本地加载" + std::to_string(draws->size()) + "期数据"));
    _update_info();
  } catch (const std::exception& e) {
    _log(text_of(std::string("加载失败：") + e.what()));
  }
}

// Called on the UI thread before the worker starts. Disabling the workflow buttons keeps a second
// command from being clicked until _task_done() runs.
void QXCLotteryAnalysisGUI::_start_task(const QString& msg) {
  progress_->setRange(0, 0);  // indeterminate: the bar animates
  status_->setText(msg);
  for (QPushButton* button : {btn_update_, btn_seq_, btn_abs_, btn_pred_, btn_10k_}) {
    button->setEnabled(false);
  }
}

// Counterpart of _start_task(). It normally arrives as the worker's last post, and start_worker()
// calls it directly when no thread could be started.
void QXCLotteryAnalysisGUI::_task_done() {
  progress_->setRange(0, 1);
  progress_->setValue(0);
  status_->setText(QStringLiteral("就绪"));
  for (QPushButton* button : {btn_update_, btn_seq_, btn_abs_, btn_pred_, btn_10k_, btn_check_}) {
    button->setEnabled(true);
  }
}

void QXCLotteryAnalysisGUI::_run_in_thread(Task task_func) {
  start_worker(run_task, std::move(task_func));
}

// The runner calls the task and decides how its end is reported; the task does the work. Callers
// must have called _start_task() first, because both ways out of here end in _task_done().
void QXCLotteryAnalysisGUI::start_worker(Runner runner, Task task) {
  // Copies the shared poster, so it outlives the window if the worker does. The closure is mutable
  // because the task is cleared inside it.
  auto wrapper = [runner, task = std::move(task), poster = poster_, window = this]() mutable {
    {
      WindowSink sink(poster, window);
      // The runner expects a callable without arguments, so the sink is bound here; both refer to
      // the same sink, which lives until the block ends.
      runner(sink, [&] { return task(sink); });
    }
    // Let go of the task's inputs before the window hears that it is idle again.
    task = nullptr;
    // Goes through the same poster as the sink's effects, so the window turns idle only after the
    // results have been applied.
    poster->post([window] { window->_task_done(); });
  };
  try {
    // Detached so that neither this call nor closing the window has to wait for the task.
    std::thread(std::move(wrapper)).detach();
  } catch (const std::system_error& e) {
    // No thread to run the task on: report it like a failure inside the task.
    _log(text_of(std::string("错误：") + e.what()));
    _task_done();
  }
}

// Must run on the UI thread, as it reads widgets. The result is a plain copy that a worker can
// hold.
AnalysisParameters QXCLotteryAnalysisGUI::read_parameters() const {
  AnalysisParameters parameters;
  parameters.period_text = ent_period_->text().toStdString();
  parameters.min_text = ent_min_->text().toStdString();
  parameters.max_text = ent_max_->text().toStdString();
  parameters.round_to_thousand = round_var_->isChecked();
  parameters.round_to_ten_thousand = round_10k_var_->isChecked();
  return parameters;
}

void QXCLotteryAnalysisGUI::_update_data() {
  _start_task(QStringLiteral("正在更新数据..."));
  // The task holds its own reference to the fetcher, so a download still running after the window
  // closes does not lose it.
  _run_in_thread([fetcher = data_fetcher_](TaskSink& sink) { return update_task(*fetcher, sink); });
}

void QXCLotteryAnalysisGUI::_analyze_seq() {
  _start_task(QStringLiteral("正在序列号化..."));
  // Takes the draws and engines of this moment. The resulting sequences come back through
  // store_sequences() and are the input of the three analysis commands below.
  _run_in_thread([draws = qxc_data_, engines = engines_](TaskSink& sink) {
    return sequence_task(draws, engines, sink);
  });
}

void QXCLotteryAnalysisGUI::_abs_analysis() {
  _start_task(QStringLiteral("正在绝对值分析..."));
  // The parameters are read while the closure is built, on the UI thread, so edits made in the
  // fields during the run do not affect it.
  _run_in_thread([sequences = qxc_sequences_, engines = engines_, parameters = read_parameters()](
                     TaskSink& sink) { return abs_task(sequences, engines, parameters, sink); });
}

void QXCLotteryAnalysisGUI::_predict() {
  _start_task(QStringLiteral("正在预测..."));
  // Goes to start_worker() directly because a prediction has a runner of its own; the inputs and
  // the return to idle work as in the other commands.
  start_worker(run_prediction_task,
               [sequences = qxc_sequences_, engines = engines_, parameters = read_parameters()](
                   TaskSink& sink) { return predict_task(sequences, engines, parameters, sink); });
}

void QXCLotteryAnalysisGUI::_ten_thousand() {
  _start_task(QStringLiteral("正在万位分析..."));
  // Takes no parameters: the entries and check boxes have no effect on this analysis.
  _run_in_thread([sequences = qxc_sequences_, engines = engines_](TaskSink& sink) {
    return ten_thousand_task(sequences, engines, sink);
  });
}

}  // namespace tarvelio
