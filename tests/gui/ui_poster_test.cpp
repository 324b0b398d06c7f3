// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ui_poster.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace tarvelio {
namespace {

TEST(UiPoster, RunsEveryWorkersActionsOnTheUiThreadInPostingOrder) {
  QObject receiver;
  auto poster = std::make_shared<UiPoster>(&receiver);
  constexpr int kWorkers = 4;
  constexpr int kEach = 200;
  std::vector<std::pair<int, int>> ran;  // touched on the UI thread only
  bool off_thread = false;

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w, poster] {
      for (int i = 0; i < kEach; ++i) {
        poster->post([&, w, i] {
          off_thread |= QThread::currentThread() != QCoreApplication::instance()->thread();
          ran.emplace_back(w, i);
        });
      }
    });
  }
  for (auto& worker : workers) worker.join();
  // QtTest's QTRY macros only return on a time-out, which GoogleTest counts as a pass.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == std::size_t{kWorkers * kEach}; }, 5000));
  ASSERT_EQ(ran.size(), std::size_t{kWorkers * kEach});

  EXPECT_FALSE(off_thread);
  std::vector<int> next(kWorkers, 0);
  for (const auto& [w, i] : ran) EXPECT_EQ(i, next[w]++) << "worker " << w;
}

TEST(UiPoster, AnActionPostedByAnActionRunsAfterThoseAlreadyWaiting) {
  QObject receiver;
  UiPoster poster(&receiver);
  std::vector<int> ran;
  poster.post([&] {
    ran.push_back(1);
    poster.post([&] { ran.push_back(3); });
  });
  poster.post([&] { ran.push_back(2); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 5000));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(UiPoster, DropsWhatIsWaitingAndRefusesNewActionsOnceTheReceiverIsGone) {
  auto receiver = std::make_unique<QObject>();
  auto poster = std::make_shared<UiPoster>(receiver.get());
  int ran = 0;
  ASSERT_TRUE(poster->post([&] { ++ran; }));

  // As a receiver's destructor does, with the action still waiting in the event queue.
  poster->detach();
  receiver.reset();
  EXPECT_FALSE(poster->post([&] { ++ran; }));

  // A worker still holding the poster may post from its own thread; nothing reaches the UI.
  std::thread([poster, &ran] { EXPECT_FALSE(poster->post([&] { ++ran; })); }).join();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace tarvelio
