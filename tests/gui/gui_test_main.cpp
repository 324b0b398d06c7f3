// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the window tests on a real QApplication; without a display they use Qt's offscreen
// platform, so that listing and running the tests never needs one. Qt's own debug and warning
// messages are held back and shown only with a failing test, so a passing run stays quiet.
#include "support/end_of_tests.h"

#include <QApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

QMutex held_mutex;
QStringList held_messages;

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QString line = qFormatLogMessage(type, context, text);
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::abort();
  }
  const QMutexLocker lock(&held_mutex);
  held_messages.append(line);
}

// Prints what Qt said during a test only when the test failed, where it may explain why.
class QtMessagesOnFailure : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    const QMutexLocker lock(&held_mutex);
    held_messages.clear();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const QMutexLocker lock(&held_mutex);
    if (info.result()->Failed()) {
      for (const QString& line : held_messages) std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    held_messages.clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  qInstallMessageHandler(hold_message);
  ::testing::UnitTest::GetInstance()->listeners().Append(new QtMessagesOnFailure);
  QApplication app(argc, argv);
  return tarvelio::test::end_of_tests(RUN_ALL_TESTS());
}
