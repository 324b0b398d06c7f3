// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and file dialogs for window tests: each call is recorded and answered at once.
#pragma once

#include "gui/dialogs.h"
#include "qt_printers.h"

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace tarvelio::test {

class RecordingDialogs : public Dialogs {
 public:
  struct Shown {
    QString kind;  // information, warning, error, question, save, open
    QString title;
    QString text;

    friend bool operator==(const Shown&, const Shown&) = default;
    friend void PrintTo(const Shown& shown, std::ostream* os) {
      *os << shown.kind.toStdString() << " \"" << shown.title.toStdString() << "\": \""
          << shown.text.toStdString() << '"';
    }
  };

  void information(QWidget*, const QString& title, const QString& text) override {
    record("information", title, text);
  }
  void warning(QWidget*, const QString& title, const QString& text) override {
    record("warning", title, text);
  }
  void error(QWidget*, const QString& title, const QString& text) override {
    record("error", title, text);
  }
  bool question(QWidget*, const QString& title, const QString& text) override {
    record("question", title, text);
    return answer_yes;
  }
  std::optional<QString> save_file_name(QWidget*, const SaveFileRequest& request) override {
    record("save", request.title, request.file_name);
    last_save_request = request;
    return save_path;
  }
  std::optional<QString> open_file_name(QWidget*, const OpenFileRequest& request) override {
    record("open", request.title, request.filters.join(QStringLiteral(";;")));
    return open_path;
  }

  std::vector<Shown> shown;
  bool answer_yes = true;
  std::optional<QString> save_path;
  std::optional<SaveFileRequest> last_save_request;
  std::optional<QString> open_path;  // nothing: the open dialog is cancelled
  // Called as each box is shown, to look at the window at that moment.
  std::function<void()> on_show;

 private:
  void record(const char* kind, const QString& title, const QString& text) {
    shown.push_back({QString::fromLatin1(kind), title, text});
    if (on_show) on_show();
  }
};

}  // namespace tarvelio::test
