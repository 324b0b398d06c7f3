// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/worker.h"

#include "core/stop_check.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

constexpr int kWaitMs = 5000;

// A job that only polls. The loop counts its turns: an empty endless loop compiles to a jump to
// itself right after the throw's call, which Wine's unwinder takes for an epilogue and never
// finishes unwinding.
[[noreturn]] void poll_until_stopped(StopCheck& check) {
  static std::atomic<unsigned> turns{0};
  for (;;) {
    check();
    turns.fetch_add(1, std::memory_order_relaxed);
  }
}

bool on_ui_thread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

TEST(Worker, RunsOneJobAtATimeAndItsCompletionAfterWhatItPostedOnTheUiThread) {
  QObject owner;
  Worker worker(&owner);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> seen;  // UI thread only
  bool job_on_ui_thread = true;

  auto started = worker.start([&, released, poster = worker.poster()](std::stop_token) {
    job_on_ui_thread = on_ui_thread();
    released.wait();
    poster->post([&] { seen.push_back("posted"); });
    return Worker::Completion([&] {
      seen.push_back(worker.busy() ? "completion while busy" : "completion");
      EXPECT_TRUE(on_ui_thread());
    });
  });
  ASSERT_TRUE(started);
  EXPECT_TRUE(worker.busy());
  // A start while busy is refused and says why; the job given to it never runs.
  std::atomic<bool> second_ran{false};
  const auto second = worker.start([&](std::stop_token) {
    second_ran = true;
    return Worker::Completion();
  });
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "上一个任务尚未结束");
  EXPECT_TRUE(worker.busy());

  release.set_value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !worker.busy(); }, kWaitMs));
  EXPECT_FALSE(job_on_ui_thread);
  EXPECT_FALSE(second_ran);
  EXPECT_EQ(seen, (std::vector<std::string>{"posted", "completion"}));

  // Idle again: the next job runs, and a job that throws still leaves the worker idle.
  ASSERT_TRUE(worker.start([](std::stop_token) -> Worker::Completion { throw 1; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !worker.busy(); }, kWaitMs));
  EXPECT_FALSE(worker.running());
}

TEST(Worker, AStoppedJobPostsNothingBackAndTheWorkerBecomesIdle) {
  QObject owner;
  Worker worker(&owner);
  std::atomic<bool> polling{false};
  bool completed = false;
  // One job sees the stop and throws, the other returns a completion regardless; neither
  // completion may run.
  for (const bool throws : {true, false}) {
    SCOPED_TRACE(throws ? "throws Stopped" : "returns");
    polling = false;
    ASSERT_TRUE(worker.start([&, throws](std::stop_token stop) {
      polling = true;
      if (throws) {
        StopCheck check(stop, 16);
        poll_until_stopped(check);
      }
      while (!stop.stop_requested()) QThread::yieldCurrentThread();
      return Worker::Completion([&] { completed = true; });
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return polling.load(); }, kWaitMs));
    worker.request_stop();
    // Busy until the stopped job has ended, which the UI thread hears only from its events.
    const auto meanwhile = worker.start([](std::stop_token) { return Worker::Completion(); });
    EXPECT_FALSE(meanwhile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !worker.busy(); }, kWaitMs));
    EXPECT_FALSE(completed);
  }
}

// A stop the user asks for lets the job say how it ended; a drop asked for as well still wins.
TEST(Worker, AStopThatKeepsTheCompletionRunsWhatTheStoppedJobReturns) {
  QObject owner;
  Worker worker(&owner);
  std::atomic<bool> polling{false};
  for (const bool dropped_too : {false, true}) {
    SCOPED_TRACE(dropped_too ? "dropped as well" : "kept");
    polling = false;
    std::optional<std::string> seen;
    ASSERT_TRUE(worker.start([&](std::stop_token stop) {
      polling = true;
      try {
        StopCheck check(stop, 16);
        poll_until_stopped(check);
      } catch (const Stopped&) {
      }
      return Worker::Completion([&] { seen = worker.busy() ? "busy" : "stopped"; });
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return polling.load(); }, kWaitMs));
    worker.request_stop(Worker::AfterStop::run_completion);
    if (dropped_too) worker.request_stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !worker.busy(); }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, dropped_too ? std::nullopt : std::optional<std::string>("stopped"));
  }
}

TEST(Worker, GoingStopsAJobThatPollsAndLeavesOneThatCannotToTheApplication) {
  auto owner = std::make_unique<QObject>();
  auto worker = std::make_unique<Worker>(owner.get());
  std::atomic<bool> polling{false};
  ASSERT_TRUE(worker->start([&](std::stop_token stop) -> Worker::Completion {
    StopCheck check(stop);
    polling = true;
    poll_until_stopped(check);
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return polling.load(); }, kWaitMs));
  worker.reset();
  EXPECT_TRUE(finish_abandoned_jobs(std::chrono::milliseconds(kWaitMs)));

  // A job deaf to the stop (a download) does not hold the owner's destruction; the application
  // keeps its thread, and waiting for it gives up after the grace until the job ends.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool completed = false;
  worker = std::make_unique<Worker>(owner.get());
  ASSERT_TRUE(worker->start([&, released](std::stop_token) {
    released.wait();
    return Worker::Completion([&] { completed = true; });
  }));
  worker.reset();
  owner.reset();
  EXPECT_EQ(abandoned_jobs_running(), 1u);
  EXPECT_FALSE(finish_abandoned_jobs(std::chrono::milliseconds(20)));
  release.set_value();
  EXPECT_TRUE(finish_abandoned_jobs(std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(abandoned_jobs_running(), 0u);
  QCoreApplication::processEvents();
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace tarvelio
