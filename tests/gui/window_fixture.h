// The base of the window tests: a fresh working folder (where the window looks for its history
// file), dialogs that answer at once, and the real main window shown on the test platform.
#pragma once

#include "app/qxc_gui.h"
#include "in_temp_folder.h"
#include "recording_dialogs.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tarvelio::test {

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override { window.reset(); }

  void open(WindowOptions options = {}) {
    if (!options.dialogs) options.dialogs = dialogs;
    window = std::make_unique<QXCLotteryAnalysisGUI>(std::move(options));
    window->show();
  }

  template <typename T>
  T* child(const char* name) {
    T* found = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPlainTextEdit* txt() { return child<QPlainTextEdit>("txt"); }
  QString pane() { return txt()->toPlainText(); }

  InTempFolder in_temp_folder;
  std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
  std::unique_ptr<QXCLotteryAnalysisGUI> window;
};

}  // namespace tarvelio::test
