// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the windows run work off the UI thread: one job at a time on a thread of its own,
// the busy state, the outcome posted back in order through a UiPoster, a stop the job can poll,
// and a thread that is always joined, never detached.
#pragma once

#include "core/result.h"
#include "gui/ui_poster.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

class QObject;

namespace tarvelio {

class Worker {
 public:
  // What the UI thread does with a job's outcome; may be empty.
  using Completion = std::function<void()>;
  // Runs on the worker's thread and polls the token where it can (a job that throws Stopped
  // ends like one that returns). What it returns runs on the UI thread after everything the job
  // posted, unless a stop was requested meanwhile that drops it (request_stop).
  using Job = std::function<Completion(std::stop_token)>;

  // The owner's thread; the results go to `owner`, which holds the worker.
  explicit Worker(QObject* owner);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Drops whatever is still on its way, requests the job's stop and joins its thread; a job that
  // has not ended yet is joined by the application instead, so that closing a window never
  // waits for the job to see its stop.
  ~Worker();

  // For the job's own posts (log lines and the like), which arrive in order before its
  // completion.
  const std::shared_ptr<UiPoster>& poster() const { return poster_; }

  // From start() until the completion has run, or the stopped job has ended.
  bool busy() const { return busy_; }
  // Any thread: whether the thread is still inside its job.
  bool running() const { return ended_ && !ended_->load(); }

  // Starts `job` on a new thread. While busy, or when no thread can be started, the job does not
  // run, the worker stays as it was and the reason comes back.
  Result<void> start(Job job);
  // What becomes of the completion of a job asked to stop.
  enum class AfterStop {
    drop_completion,  // the owner wants no answer (it is closing)
    run_completion,   // the job says itself how the stop ended it, or that it ended first
  };
  // Asks the running job to stop; the worker is idle again once the job has ended. A drop asked
  // for once is not undone by a later request.
  void request_stop(AfterStop after = AfterStop::drop_completion);

 private:
  std::shared_ptr<UiPoster> poster_;
  bool busy_ = false;
  bool run_after_stop_ = false;               // of the latest job
  std::shared_ptr<std::atomic<bool>> ended_;  // of the latest job; set by its thread at the end
  std::jthread thread_;
};

// For tests, after the windows are gone: waits up to `grace` for the jobs that outlived their
// workers and joins their threads; false when one is still running then. The program itself
// needs no call: the application joins them as it closes.
bool finish_abandoned_jobs(std::chrono::milliseconds grace);
// How many jobs that outlived their workers are still running (for tests).
std::size_t abandoned_jobs_running();

}  // namespace tarvelio
