// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the engine's tests with an application object on the main thread, as the command line
// has: Qt's network classes and event loops need one, on whatever thread they run.
#include "support/end_of_tests.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const QCoreApplication application(argc, argv);
  return tarvelio::test::end_of_tests(RUN_ALL_TESTS());
}
