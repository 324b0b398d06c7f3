// SPDX-License-Identifier: GPL-3.0-or-later
// The prize-check dialog: a draw entry, typed or fetched from the draw source, an area for
// predicted tickets in whatever shape they come, and the comparison report. Modal over the
// window that opens it; recognising, grading and the report's wording all come from the prize
// logic, the dialog only reads its widgets and shows the outcome.
#pragma once

#include "gui/dialogs.h"
#include "tickets/dialog_message.h"
#include "tickets/prize_evaluation.h"
#include "tickets/ticket_recognition.h"
#include "workflow/task_sink.h"

#include <QDateTime>
#include <QDialog>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QEvent;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvelio {

class Worker;

inline constexpr QSize kPrizeCheckDialogSize{950, 750};

// What the dialog is opened with besides its parent and draws; the defaults are those of a
// normal run.
struct PrizeCheckSettings {
  std::string source_url{};            // empty: the draw source URL of the run
  std::shared_ptr<Dialogs> dialogs{};  // null: the real message boxes
  std::optional<QSize> screen_size{};  // null: the primary screen's
  std::function<QDateTime()> clock{};  // null: the local time now; stamps saved results
};

class QXCPrizeCheckDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog, shows it and returns at once. The dialog belongs to `parent` and
  // deletes itself when it is closed, so the caller need not keep it.
  // The comparison's two debug lines go to standard output.
  explicit QXCPrizeCheckDialog(QWidget* parent, DrawList qxc_data = {});
  // The same with the debug lines on `console`, which outlives the dialog.
  QXCPrizeCheckDialog(QWidget* parent, DrawList qxc_data, std::ostream& console,
                      PrizeCheckSettings settings = {});
  ~QXCPrizeCheckDialog() override;

  // Closing ends a running fetch's busy state; its answer is dropped.
  void done(int result) override;

  // The draws handed over when the dialog was opened (an empty list when none were).
  const DrawList& qxc_data() const { return qxc_data_; }

  // Recognition and grading, which use nothing of the dialog.
  static std::optional<Ticket> _parse_qxc_number(std::string_view text) {
    return parse_qxc_number(text);
  }
  static std::vector<RecognizedTicket> _extract_all_numbers(std::string_view text) {
    return extract_all_numbers(text);
  }
  static std::optional<PrizeVerdict> _check_qxc_prize(const std::array<int, 6>& front_numbers,
                                                      int back_number,
                                                      const std::array<int, 6>& drawn_front_numbers,
                                                      int drawn_back_number) {
    return check_qxc_prize(front_numbers, back_number, drawn_front_numbers, drawn_back_number);
  }

  // Starts putting the newest draw of the draw source into the draw entry and returns at once.
  // The download runs on a worker; until its answer has been shown the fetch button is busy and
  // the dialog's widgets ignore clicks and keys, but the dialog keeps drawing and can be closed.
  // An answer that arrives after the dialog was closed is dropped.
  void _fetch_latest();
  // Appends the clipboard's text to the prediction area and cleans it.
  void _paste_and_recognize();
  // Rewrites the prediction area with every recognised line in normal form.
  void _clean_format();
  // Compares the prediction area with the draw entry and shows the report or what stopped it.
  void _check_result();
  // Empties the prediction and result areas; the draw entry stays.
  void _clear();
  // Starts grading the prediction area against every loaded draw under today's rules and
  // returns at once; the report replaces the result area when the worker is done.
  void _check_history();
  // Puts the loaded draw at `index` (newest first) into the draw entry.
  void _choose_draw(int index);
  // Puts the whole result area on the clipboard.
  void _copy_result();
  // Asks where and saves the result area as a text file in the system's line ends.
  void _save_result();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_message(const DialogMessage& message);
  // Enters or leaves the fetch's busy state: the button's caption and state, and the filter that
  // keeps input away from the dialog's widgets.
  void set_fetching(bool fetching);
  // UI thread: shows what the fetch's worker found (the draw for the entry, the message box),
  // unless the dialog was closed meanwhile, and leaves the busy state.
  void finish_fetch(const std::optional<std::string>& draw,
                    const std::optional<DialogMessage>& message);
  // UI thread: shows the history check's report or message and makes its button ready again.
  void finish_history_check(const ComparisonOutcome& outcome);
  // Names the draw in the entry in its frame's caption: the newest, or a loaded one by its issue.
  void name_draw_in_caption();

  DrawList qxc_data_;
  std::string source_url_;
  std::shared_ptr<Dialogs> dialogs_;
  std::ostream* console_;
  std::function<QDateTime()> clock_;
  // Runs the fetch and carries its answer back; drops it when the dialog goes.
  std::unique_ptr<Worker> worker_;
  bool fetching_ = false;
  bool checking_history_ = false;
  // The issue of the draw picked from the list (or put in at opening), for naming it.
  std::string chosen_issue_;

  QGroupBox* draw_box_ = nullptr;
  QLineEdit* latest_entry_ = nullptr;
  QPushButton* fetch_btn_ = nullptr;
  QComboBox* draw_choice_ = nullptr;
  QPushButton* history_btn_ = nullptr;

  QPlainTextEdit* pred_text_ = nullptr;
  QPlainTextEdit* result_text_ = nullptr;
  QPushButton* copy_btn_ = nullptr;
  QPushButton* save_btn_ = nullptr;
};

}  // namespace tarvelio
