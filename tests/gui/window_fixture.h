// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the window tests: a fresh working folder (where the window looks for its history
// file), dialogs that answer at once, and the real main window shown on the test platform.
#pragma once

#include "app/qxc_gui.h"
#include "in_temp_folder.h"
#include "recording_dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvelio::test {

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override { window.reset(); }

  void open(WindowOptions options = {}) {
    if (!options.dialogs) options.dialogs = dialogs;
    // A day before any test's draws, so that what the pane says of a history's age never
    // depends on the day the tests run; a test of it brings its own clock.
    if (!options.clock) options.clock = [] { return QDateTime(QDate(2000, 1, 1), QTime(12, 0)); };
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
  QString info() { return child<QLabel>("info_lbl")->text(); }
  QString status() { return child<QLabel>("status")->text(); }

  std::vector<QPushButton*> workflow_buttons() {
    return {child<QPushButton>("btn_update"), child<QPushButton>("btn_seq"),
            child<QPushButton>("btn_abs"), child<QPushButton>("btn_pred"),
            child<QPushButton>("btn_10k")};
  }

  void expect_idle() {
    EXPECT_EQ(status(), kReady);
    EXPECT_NE(child<QProgressBar>("progress")->maximum(), 0) << "progress bar still animating";
    for (QPushButton* button : workflow_buttons()) EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btn_check")->isEnabled());
  }

  void expect_busy(const QString& text) {
    EXPECT_EQ(status(), text);
    EXPECT_EQ(child<QProgressBar>("progress")->maximum(), 0) << "progress bar not animating";
    for (QPushButton* button : workflow_buttons()) EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btn_check")->isEnabled());
  }

  // Clicks a command button, checks the busy state and waits for the completion; returns what
  // the command appended to the pane.
  QString run_command(const char* button, const QString& busy_text) {
    const QString before = pane();
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    expect_busy(busy_text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
    expect_idle();
    const QString after = pane();
    EXPECT_TRUE(after.startsWith(before));
    return after.mid(before.size());
  }

  static constexpr int kWaitMs = 20000;
  inline static const QString kReady = QStringLiteral("就绪");

  InTempFolder in_temp_folder;
  std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
  std::unique_ptr<QXCLotteryAnalysisGUI> window;
};

}  // namespace tarvelio::test
