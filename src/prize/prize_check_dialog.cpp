// SPDX-License-Identifier: GPL-3.0-or-later
#include "prize/prize_check_dialog.h"

#include "core/stop_check.h"
#include "core/text_utils.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"
#include "gui/worker.h"
#include "history/draw_source.h"
#include "history/http_client.h"
#include "tickets/latest_draw.h"
#include "tickets/prize_check_messages.h"
#include "workflow/history_check.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QStringListModel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

namespace tarvelio {

namespace {

using namespace std::chrono_literals;

const QString kFetchCaption = QStringLiteral("🌐 联网更新");
const QString kFetchBusyCaption = QStringLiteral("更新中...");
const QString kHistoryCaption = QStringLiteral("历史比对");
const QString kHistoryBusyCaption = QStringLiteral("比对中...");
// The prescribed colours, kept wherever they read on the palette in use.
const QColor kHeadingColour(0x1a, 0x73, 0xe8);
const QColor kQuietColour(QStringLiteral("gray"));  // as a style sheet names it: #808080

constexpr int kPredictionLines = 12;
constexpr int kResultLines = 15;

QString text_of(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8_of(const QString& text) { return text.toStdString(); }

void show_box(Dialogs& dialogs, QWidget* parent, const DialogMessage& message) {
  const QString title = text_of(message.title);
  const QString text = text_of(message.text);
  switch (message.kind) {
    case MessageKind::info:
      dialogs.information(parent, title, text);
      break;
    case MessageKind::warning:
      dialogs.warning(parent, title, text);
      break;
    case MessageKind::error:
      dialogs.error(parent, title, text);
      break;
  }
}

// Replaces everything in the area as one edit, so that the user can take it back with undo.
void replace_all(QPlainTextEdit* area, const QString& text) {
  QTextCursor all(area->document());
  all.select(QTextCursor::Document);
  all.insertText(text);
}

// Enter in the draw entry must not start a download or close the dialog.
QPushButton* button(const char* caption, const char* name, QWidget* parent) {
  return named_button(QString::fromUtf8(caption), QString::fromUtf8(name), parent);
}

// A text area of the dialog. It wraps at word boundaries, and a word longer than a line (the
// report's rules in a large font) anywhere, so that it never scrolls sideways. Tab moves on to
// the next widget, as everywhere else in a dialog; Ctrl+Tab types a tab (the dialog's key
// filter does that).
template <typename Area = TextArea>
Area* text_area(int lines, const char* name, QWidget* parent) {
  auto* area = new Area(lines, parent);
  area->setObjectName(QString::fromUtf8(name));
  area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  area->setTabChangesFocus(true);
  return area;
}

// The result area: the report is what the dialog is for, so where the dialog is short of room
// for both areas the ticket area gives way first and this one keeps all its lines. Below the
// dialog's own minimum (a screen too small for it) the layout takes from the largest first,
// and then from this one too. Its lines are those of the report as shown: a line of Chinese
// text, whose characters come from a fallback font, is taller than the font's own line.
class ResultArea : public TextArea {
 public:
  ResultArea(int lines, QWidget* parent) : TextArea(lines, parent), lines_(lines) {}

  QSize sizeHint() const override {
    const int margins = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin());
    return {TextArea::sizeHint().width(), lines_ * shown_line_height() + margins};
  }
  QSize minimumSizeHint() const override {
    const QSize smallest = TextArea::minimumSizeHint();
    return keep_lines_ ? QSize(smallest.width(), sizeHint().height()) : smallest;
  }
  void keep_lines() {
    keep_lines_ = true;
    updateGeometry();
  }

 private:
  int shown_line_height() const {
    QTextLayout layout(QStringLiteral("七星彩 0+9"), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(fontMetrics().lineSpacing(), static_cast<int>(std::ceil(line.height())));
  }

  int lines_;
  bool keep_lines_ = false;
};

bool is_ctrl_tab(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  return key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier;
}

bool is_escape(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// Clicks, keys and what they lead to (a context menu, a drop, typed text). Hovering and the wheel
// change nothing, so the user may still scroll while a fetch runs.
bool is_user_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

// What a fetch found, handed from its worker to the UI thread.
struct FetchOutcome {
  std::optional<std::string> draw;  // for the draw entry
  std::optional<DialogMessage> message;
};

// Worker: the download and the reading of its body, nothing of the dialog.
FetchOutcome fetch_outcome(const HttpRequest& request) {
  try {
    const HttpResult result = http_get(request);
    if (!result) return {std::nullopt, fetch_failure_message(result.error())};
    if (result->status != 200) return {std::nullopt, fetch_status_message(result->status)};
    if (const std::optional<LatestDraw> draw = read_latest_draw(trusted_body(*result))) {
      return {draw->formatted, fetched_draw_message(*draw)};
    }
    return {};
  } catch (const std::exception& e) {
    return {std::nullopt, fetch_failure_message(e.what())};
  } catch (...) {  // nothing may escape a worker
    return {std::nullopt, fetch_failure_message("未知错误")};
  }
}

// "第21151期开奖号码" for a loaded draw other than the newest, else the frame's own caption.
QString draw_caption(const DrawRecord* named, const std::vector<DrawRecord>& draws) {
  if (named == nullptr || named == &draws.front()) return QStringLiteral("最新一期开奖号码");
  return text_of("第" + named->issue + "期开奖号码");
}

// "第21151期  2021-12-31  613661+13": one loaded draw in the list.
QString draw_choice_text(const DrawRecord& draw) {
  return text_of("第" + draw.issue + "期  " + draw.date.to_string() + "  " +
                 ticket_text(draw.front_numbers, draw.back_number));
}

// The loaded draws, newest first, to pick from or search by any part of the line (期号, date or
// numbers).
QComboBox* draw_choice(const std::vector<DrawRecord>& draws, QWidget* parent) {
  auto* choice = new QComboBox(parent);
  choice->setObjectName(QStringLiteral("draw_choice"));
  choice->setEditable(true);
  choice->setInsertPolicy(QComboBox::NoInsert);
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(draws.size()));
  for (const DrawRecord& draw : draws) lines << draw_choice_text(draw);
  auto* model = new QStringListModel(lines, choice);
  // All lines are of one height; the list then never measures 3,000 of them.
  if (auto* list = qobject_cast<QListView*>(choice->view())) list->setUniformItemSizes(true);
  choice->setModel(model);
  auto* completer = new QCompleter(model, choice);
  completer->setFilterMode(Qt::MatchContains);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  choice->setCompleter(completer);
  choice->lineEdit()->setPlaceholderText(QStringLiteral("选择或搜索已加载的开奖"));
  // Wide enough for a whole line of the list.
  choice->setMinimumContentsLength(26);
  choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return choice;
}

}  // namespace

QXCPrizeCheckDialog::QXCPrizeCheckDialog(QWidget* parent, DrawList qxc_data)
    : QXCPrizeCheckDialog(parent, std::move(qxc_data), std::cout) {}

QXCPrizeCheckDialog::QXCPrizeCheckDialog(QWidget* parent, DrawList qxc_data, std::ostream& console,
                                         PrizeCheckSettings settings)
    : QDialog(parent),
      qxc_data_(qxc_data ? std::move(qxc_data) : std::make_shared<const std::vector<DrawRecord>>()),
      source_url_(settings.source_url.empty() ? draw_source_url() : std::move(settings.source_url)),
      dialogs_(settings.dialogs ? std::move(settings.dialogs) : std::make_shared<QtDialogs>()),
      console_(&console),
      clock_(settings.clock ? std::move(settings.clock)
                            : [] { return QDateTime::currentDateTime(); }),
      worker_(std::make_unique<Worker>(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("七星彩预测结果比对 - 中奖情况统计"));
  // Centred as prescribed; fitted into a screen too small for it, like the main window.
  const ScreenArea screen = screen_area(settings.screen_size, kPrizeCheckDialogSize);
  place_window(this, screen.size, screen.available, kPrizeCheckDialogSize);
  // Nothing else in the application reacts until the dialog is gone.
  setWindowModality(Qt::ApplicationModal);

  auto* frame_layout = new QVBoxLayout(this);
  frame_layout->setContentsMargins(10, 10, 10, 10);
  Packer frame(frame_layout);

  auto* heading = new QLabel(QStringLiteral("🎯 七星彩预测结果比对"), this);
  heading->setObjectName(QStringLiteral("heading"));
  heading->setFont(QFont(QStringLiteral("Microsoft YaHei UI"), 14, QFont::Bold));
  frame.add(heading, 0, 10, 0, Qt::AlignHCenter);

  // The draw: entry and fetch button.
  const auto [draw_box, draw_layout] = captioned_frame("最新一期开奖号码", this);
  draw_box_ = draw_box;
  draw_box->setObjectName(QStringLiteral("draw_box"));
  latest_entry_ = new QLineEdit(draw_box);
  latest_entry_->setObjectName(QStringLiteral("latest_entry"));
  set_width_in_chars(latest_entry_, 30);
  fetch_btn_ = button("🌐 联网更新", "fetch_btn", draw_box);
  auto* draw_row = new QHBoxLayout;
  Packer draw_packer(draw_row);
  draw_packer.add(new QLabel(QStringLiteral("自动识别，支持任意格式："), draw_box), 0, 10);
  draw_packer.add(latest_entry_, 5, 5);
  draw_packer.add(fetch_btn_, 5, 5);
  // With draws loaded, the entry starts with the newest and any other can be picked.
  if (!qxc_data_->empty()) {
    draw_choice_ = draw_choice(*qxc_data_, draw_box);
    draw_packer.add(draw_choice_, 5, 5);
    const DrawRecord& newest = qxc_data_->front();
    latest_entry_->setText(text_of(ticket_text(newest.front_numbers, newest.back_number)));
    chosen_issue_ = newest.issue;
  }
  draw_packer.finish(true);
  draw_layout->addLayout(draw_row);
  frame.add(draw_box, 5, 5);

  // The predicted tickets.
  const auto [pred_box, pred_layout] = captioned_frame("预测的号码（每行一注）", this);
  QPushButton* clean_btn = button("🧹 自动清理格式", "clean_btn", pred_box);
  QPushButton* paste_btn = button("📋 粘贴并识别", "paste_btn", pred_box);
  set_min_width_in_chars(clean_btn, 15);
  set_min_width_in_chars(paste_btn, 15);
  // How 复式 tickets are written, which nothing in the example text shows; on a button rather
  // than always shown, so that the areas keep their lines.
  QPushButton* notation_btn = button("复式写法", "notation_btn", pred_box);
  pred_text_ = text_area(kPredictionLines, "pred_text", pred_box);
  pred_text_->setPlainText(text_of(kExampleText));
  Packer pred_packer(pred_layout);
  pred_packer.add(row_of({{clean_btn, 2}, {paste_btn, 2}, {notation_btn, 2}}), 0, 5);
  pred_packer.add(pred_text_, 0, 0, 1);
  pred_packer.finish(false);
  frame.add(pred_box, 5, 5, 1);

  // Compare and clear on the left, close on the right.
  QPushButton* check_btn = button("开始比对", "check_btn", this);
  QPushButton* clear_btn = button("清空", "clear_btn", this);
  history_btn_ = button("历史比对", "history_btn", this);
  history_btn_->setToolTip(
      QStringLiteral("把这些号码与已加载的每一期现行规则开奖比对，附随机号码的平均中奖次数"));
  copy_btn_ = button("复制结果", "copy_btn", this);
  save_btn_ = button("保存结果...", "save_btn", this);
  QPushButton* close_btn = button("关闭", "close_btn", this);
  auto* command_row = new QHBoxLayout;
  Packer command_packer(command_row);
  command_packer.add(check_btn, 5, 5);
  command_packer.add(clear_btn, 5, 5);
  command_packer.add(history_btn_, 5, 5);
  command_packer.finish(true);
  command_packer.add(copy_btn_, 5, 5);
  command_packer.add(save_btn_, 5, 5);
  command_packer.add(close_btn, 5, 5);
  command_packer.finish(false);
  frame.add(command_row, 5, 5);

  // The report.
  const auto [result_box, result_layout] = captioned_frame("比对结果", this);
  auto* result_area = text_area<ResultArea>(kResultLines, "result_text", result_box);
  result_text_ = result_area;
  result_layout->addWidget(result_text_);
  frame.add(result_box, 5, 5, 1);

  auto* rules =
      new QLabel(QStringLiteral("七星彩规则：前6位按位匹配 + 后区匹配，位置必须对应"), this);
  rules->setObjectName(QStringLiteral("rules"));
  rules->setFont(QFont(QStringLiteral("Arial"), 9));
  frame.add(rules, 5, 0, 0, Qt::AlignHCenter);
  frame.finish(false);
  keep_text_readable(heading, kHeadingColour);
  keep_text_readable(rules, kQuietColour);
  // The smallest the dialog may be made is what it was before the result area kept its lines.
  ensurePolished();
  setMinimumSize(minimumSizeHint());
  result_area->keep_lines();
  for (QPlainTextEdit* area : {pred_text_, result_text_}) area->installEventFilter(this);

  connect(fetch_btn_, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_fetch_latest);
  connect(clean_btn, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_clean_format);
  connect(paste_btn, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_paste_and_recognize);
  connect(check_btn, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_check_result);
  connect(clear_btn, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_clear);
  connect(history_btn_, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_check_history);
  connect(notation_btn, &QPushButton::clicked, this, [this] {
    show_message(DialogMessage{MessageKind::info, "复式写法", std::string(kCompoundNotationHelp)});
  });
  connect(copy_btn_, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_copy_result);
  connect(save_btn_, &QPushButton::clicked, this, &QXCPrizeCheckDialog::_save_result);
  // Nothing to copy or save until there is a result.
  const auto result_there = [this] {
    const bool there = !result_text_->document()->isEmpty();
    copy_btn_->setEnabled(there);
    save_btn_->setEnabled(there);
  };
  connect(result_text_, &QPlainTextEdit::textChanged, this, result_there);
  result_there();
  connect(latest_entry_, &QLineEdit::textChanged, this, &QXCPrizeCheckDialog::name_draw_in_caption);
  if (draw_choice_ != nullptr) {
    connect(draw_choice_, &QComboBox::activated, this, &QXCPrizeCheckDialog::_choose_draw);
    // A line picked from the search's list names its draw; the list's rows are the draws'.
    connect(draw_choice_->completer(), qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
              const QModelIndex row =
                  draw_choice_->completer()->completionModel()->index(index.row(), 0);
              _choose_draw(draw_choice_->findText(row.data().toString()));
            });
  }
  connect(close_btn, &QPushButton::clicked, this, &QDialog::close);

  show();
}

QXCPrizeCheckDialog::~QXCPrizeCheckDialog() {
  // A fetch still running is asked to stop and ends within moments: the worker drops its answer
  // and the application joins its thread.
  if (fetching_) QCoreApplication::instance()->removeEventFilter(this);
}

void QXCPrizeCheckDialog::done(int result) {
  worker_->request_stop();  // a fetch's answer is dropped
  if (fetching_) set_fetching(false);
  QDialog::done(result);
}

void QXCPrizeCheckDialog::show_message(const DialogMessage& message) {
  show_box(*dialogs_, this, message);
}

bool QXCPrizeCheckDialog::eventFilter(QObject* watched, QEvent* event) {
  // Installed on the application while a fetch runs. The window's own close events and Escape
  // still pass, so the dialog can be closed meanwhile.
  if (fetching_ && is_user_input(event->type()) && !is_escape(event) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    return true;
  }
  // Installed on the text areas, where Tab moves on.
  if (is_ctrl_tab(event) && (watched == pred_text_ || watched == result_text_)) {
    static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\t"));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void QXCPrizeCheckDialog::set_fetching(bool fetching) {
  fetching_ = fetching;
  fetch_btn_->setEnabled(!fetching);
  fetch_btn_->setText(fetching ? kFetchBusyCaption : kFetchCaption);
  if (fetching) {
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

void QXCPrizeCheckDialog::_fetch_latest() {
  if (fetching_ || worker_->busy()) return;
  set_fetching(true);
  // Only the browser's name: the download's own headers are not sent here.
  auto job = [request = HttpRequest{source_url_, {{"User-Agent", "Mozilla/5.0"}}, 10s},
              dialog = this](std::stop_token stop) mutable -> Worker::Completion {
    request.stop = std::move(stop);  // closing the dialog ends the download within moments
    return [dialog, outcome = fetch_outcome(request)] {
      dialog->finish_fetch(outcome.draw, outcome.message);
    };
  };
  if (const auto started = worker_->start(std::move(job)); !started) {
    finish_fetch(std::nullopt, fetch_failure_message(started.error()));
  }
}

void QXCPrizeCheckDialog::finish_fetch(const std::optional<std::string>& draw,
                                       const std::optional<DialogMessage>& message) {
  if (!fetching_) return;  // the dialog was closed meanwhile
  // A message box runs events of its own, during which the dialog may be destroyed: from the
  // box on, nothing of the dialog is touched unless it still exists.
  const QPointer<QXCPrizeCheckDialog> alive(this);
  const std::shared_ptr<Dialogs> dialogs = dialogs_;
  if (draw) latest_entry_->setText(text_of(*draw));
  if (message) show_box(*dialogs, this, *message);
  if (alive && fetching_) set_fetching(false);
}

void QXCPrizeCheckDialog::_paste_and_recognize() {
  try {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.isEmpty()) {
      show_message(empty_clipboard_message());
      return;
    }
    QTextCursor end(pred_text_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QLatin1Char('\n') + pasted);
    _clean_format();
  } catch (const std::exception& e) {
    show_message(paste_failure_message(e.what()));
  }
}

void QXCPrizeCheckDialog::_clean_format() {
  const FormatCleaning cleaning = clean_format(utf8_of(plain_text_of(pred_text_)));
  replace_all(pred_text_, text_of(cleaning.text));
  show_message(cleaning_message(cleaning));
}

void QXCPrizeCheckDialog::_check_result() {
  const ComparisonOutcome outcome =
      compare_tickets(utf8_of(latest_entry_->text()), utf8_of(plain_text_of(pred_text_)), *console_,
                      DrawContext{qxc_data_.get(), chosen_issue_});
  if (outcome.message) {
    show_message(*outcome.message);
    return;
  }
  result_text_->setPlainText(text_of(outcome.report));
}

void QXCPrizeCheckDialog::_clear() {
  replace_all(pred_text_, QString());
  replace_all(result_text_, QString());
}

void QXCPrizeCheckDialog::_choose_draw(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= qxc_data_->size()) return;
  const DrawRecord& draw = (*qxc_data_)[static_cast<std::size_t>(index)];
  // First the issue, which picks among draws of the same numbers when the entry names its draw.
  chosen_issue_ = draw.issue;
  latest_entry_->setText(text_of(ticket_text(draw.front_numbers, draw.back_number)));
  name_draw_in_caption();
}

void QXCPrizeCheckDialog::name_draw_in_caption() {
  // The draw as the comparison reads the entry, and named as its report would name it.
  const std::string entry = utf8_of(latest_entry_->text());
  const DrawRecord* named = nullptr;
  if (const auto drawn = parse_qxc_number(text::trim(entry))) {
    named = named_draw(*drawn, DrawContext{qxc_data_.get(), chosen_issue_});
  }
  draw_box_->setTitle(draw_caption(named, *qxc_data_));
}

void QXCPrizeCheckDialog::_copy_result() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(plain_text_of(result_text_));
}

void QXCPrizeCheckDialog::_save_result() {
  QString text = plain_text_of(result_text_);
  // Every line of a text file ends with a line end; a report has one already.
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  save_text_as(*dialogs_, this,
               text_file_request(QStringLiteral("保存结果"), QCoreApplication::applicationDirPath(),
                                 QStringLiteral("七星彩比对结果_%1.txt")
                                     .arg(clock_().toString(QStringLiteral("yyyyMMdd_HHmmss")))),
               text);
}

void QXCPrizeCheckDialog::_check_history() {
  if (worker_->busy()) return;
  checking_history_ = true;
  history_btn_->setEnabled(false);
  history_btn_->setText(kHistoryBusyCaption);
  fetch_btn_->setEnabled(false);
  auto job = [predictions = utf8_of(plain_text_of(pred_text_)), draws = qxc_data_,
              dialog = this](std::stop_token stop) -> Worker::Completion {
    ComparisonOutcome outcome;
    try {
      outcome = check_against_history(predictions, *draws, std::move(stop));
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& e) {
      outcome.message = DialogMessage{MessageKind::error, "错误", e.what()};
    }
    return [dialog, outcome = std::move(outcome)] { dialog->finish_history_check(outcome); };
  };
  if (const auto started = worker_->start(std::move(job)); !started) {
    finish_history_check(
        ComparisonOutcome{DialogMessage{MessageKind::error, "错误", started.error()}, {}});
  }
}

void QXCPrizeCheckDialog::finish_history_check(const ComparisonOutcome& outcome) {
  if (!checking_history_) return;
  checking_history_ = false;
  history_btn_->setEnabled(true);
  history_btn_->setText(kHistoryCaption);
  fetch_btn_->setEnabled(true);
  if (outcome.message) {
    show_message(*outcome.message);
    return;
  }
  result_text_->setPlainText(text_of(outcome.report));
}

}  // namespace tarvelio
