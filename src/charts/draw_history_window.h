// SPDX-License-Identifier: GPL-3.0-or-later
// The 开奖历史 window: every loaded draw newest first (期号, date, numbers, sequence number,
// ten-thousand group), filtered by issue range, date range and number pattern as the user types,
// with the selected rows copied as tab-separated text and the rows shown exported to CSV. The
// rows and the filter come from the engine (analysis/draw_listing.h); the window only shows them.
#pragma once

#include "gui/dialogs.h"
#include "history/draw_record.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tarvelio {

class DrawHistoryModel;

inline constexpr QSize kDrawHistoryWindowSize{820, 680};

// What the window is opened with besides its parent; the defaults are those of a normal run.
struct DrawHistorySettings {
  std::shared_ptr<Dialogs> dialogs{};  // null: the real message boxes and file dialogs
};

class DrawHistoryWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the window, shows it and reads the draws. The window belongs to `parent` and deletes
  // itself when it is closed. `read_draws` is called on the UI thread, at opening and on reload.
  DrawHistoryWindow(QWidget* parent, std::function<DrawList()> read_draws,
                    DrawHistorySettings settings = {});
  ~DrawHistoryWindow() override;

  // The menu entry: brings the open window of `parent` forward with the draws of now, or opens
  // one.
  static DrawHistoryWindow* show_for(QWidget* parent, std::function<DrawList()> read_draws,
                                     DrawHistorySettings settings = {});

  // Reads the draws again; the filter fields stay as they are.
  void reload();
  // Shows the draws the filter fields let through; a field that does not read leaves the list as
  // it was and says why in the count line.
  void apply_filter();
  // The selected rows, as shown, onto the clipboard: cells separated by tabs, one row a line.
  void copy_selected_rows();
  // Asks for a file name and writes the rows shown as CSV.
  void export_csv();

 private:
  std::function<DrawList()> read_draws_;
  std::shared_ptr<Dialogs> dialogs_;
  DrawHistoryModel* model_ = nullptr;

  QLineEdit* issue_from_ = nullptr;
  QLineEdit* issue_to_ = nullptr;
  QLineEdit* date_from_ = nullptr;
  QLineEdit* date_to_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QLabel* count_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* copy_btn_ = nullptr;
  QPushButton* export_btn_ = nullptr;
};

}  // namespace tarvelio
