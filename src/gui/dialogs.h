// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes and file dialogs of the window, behind one small interface so that tests
// can answer them without anything modal ever blocking.
#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tarvelio {

struct SaveFileRequest {
  QString title;  // empty: the toolkit's own title of a save dialog
  QString directory;
  QString file_name;       // proposed
  QString default_suffix;  // without the dot; added to a name typed without one
  QStringList filters;     // "文本文件 (*.txt)", in the order offered
};

struct OpenFileRequest {
  QString title;
  QString directory;    // empty: the toolkit's choice
  QStringList filters;  // "文本文件 (*.txt)", in the order offered
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
  // True for yes.
  virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
  // The chosen path, or nothing when the dialog was cancelled.
  virtual std::optional<QString> save_file_name(QWidget* parent,
                                                const SaveFileRequest& request) = 0;
  // The chosen existing file, or nothing when the dialog was cancelled.
  virtual std::optional<QString> open_file_name(QWidget* parent,
                                                const OpenFileRequest& request) = 0;
};

// Writes `bytes` to `path` atomically and tells the user how it went: "成功" with `saved_text`
// and the path, or "错误" with "保存失败：" and the reason.
void save_and_report(Dialogs& dialogs, QWidget* parent, const QString& path,
                     const QByteArray& bytes, const QString& saved_text);
// The same telling for a file written elsewhere (on a worker): `saved` is how the write went.
void report_save(Dialogs& dialogs, QWidget* parent, const QString& path, const Result<void>& saved,
                 const QString& saved_text);

// The save dialog of a text file for the user's editor: ".txt" proposed and added to a name typed
// without it, all files offered besides.
SaveFileRequest text_file_request(const QString& title, const QString& directory,
                                  const QString& file_name);

// Asks where to save `text` and saves it there with the system's line ends, then tells the user
// how it went as save_and_report() does ("已保存到:" and the path); nothing when the dialog is
// cancelled.
void save_text_as(Dialogs& dialogs, QWidget* parent, const SaveFileRequest& request,
                  const QString& text);

// An existing directory the user may create files in.
bool is_writable_directory(const QString& path);

// Where a save dialog asked to start in `preferred` opens: there when `usable`, else the
// user's documents folder, else the home folder (a program installed in a system folder
// would otherwise offer a place nobody but root can save to).
QString save_start_directory(
    const QString& preferred,
    const std::function<bool(const QString&)>& usable = is_writable_directory);

// The real boxes and dialogs (QMessageBox, QFileDialog).
class QtDialogs : public Dialogs {
 public:
  void information(QWidget* parent, const QString& title, const QString& text) override;
  void warning(QWidget* parent, const QString& title, const QString& text) override;
  void error(QWidget* parent, const QString& title, const QString& text) override;
  bool question(QWidget* parent, const QString& title, const QString& text) override;
  std::optional<QString> save_file_name(QWidget* parent, const SaveFileRequest& request) override;
  std::optional<QString> open_file_name(QWidget* parent, const OpenFileRequest& request) override;
};

}  // namespace tarvelio
