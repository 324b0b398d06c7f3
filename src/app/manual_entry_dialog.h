// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of 文件 → 手动录入开奖号码...: one draw that the source has not published yet, typed
// in by hand (issue, date, numbers) and checked as an import checks a file's draws. Modal over
// the window; what it accepts the window merges into the history as it merges an import.
#pragma once

#include "gui/dialogs.h"
#include "history/draw_record.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace tarvelio {

struct ManualEntrySettings {
  std::shared_ptr<Dialogs> dialogs;         // the boxes that name a wrong field or ask
  Date today;                               // the date proposed; a draw may be dated a day after it
  std::function<void(DrawRecord)> entered;  // the draw accepted, as the dialog closes
};

class ManualEntryDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog, shows it and returns at once; it deletes itself when closed. `held` are
  // the window's draws, against which an issue already held is told apart: the same draw is
  // refused, another one asks before it replaces it.
  ManualEntryDialog(QWidget* parent, DrawList held, ManualEntrySettings settings);

  // The 录入 button: the draw of the fields, or a box that names the field at fault, which
  // then has the focus.
  void _enter();

 private:
  // Whether the draw, whose issue the history may hold already, is to go in.
  bool confirm_held(const DrawRecord& draw);

  DrawList held_;
  ManualEntrySettings settings_;
  QLineEdit* issue_entry_ = nullptr;
  QLineEdit* date_entry_ = nullptr;
  QLineEdit* numbers_entry_ = nullptr;
};

}  // namespace tarvelio
