// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/worker.h"

#include "core/stop_check.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <system_error>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

const QString kAbandonedJobsName = QStringLiteral("tarvelio_abandoned_jobs");

// The threads of jobs whose workers went before the jobs ended. A child of the application, so
// that the application joins them when it ends, before anything static is torn down.
class AbandonedJobs : public QObject {
 public:
  explicit AbandonedJobs(QObject* application) : QObject(application) {
    setObjectName(kAbandonedJobsName);
  }
  ~AbandonedJobs() override = default;  // each thread is joined (its stop already requested)

  // Null when there is no application, or none was adopted yet and `create` is false.
  static AbandonedJobs* of_application(bool create) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return nullptr;
    for (QObject* child : application->children()) {
      if (child->objectName() == kAbandonedJobsName) return static_cast<AbandonedJobs*>(child);
    }
    return create ? new AbandonedJobs(application) : nullptr;
  }

  void adopt(std::shared_ptr<std::atomic<bool>> ended, std::jthread thread) {
    join_ended();
    jobs_.push_back(Job{std::move(ended), std::move(thread)});
  }

  std::size_t running() {
    join_ended();
    return jobs_.size();
  }

 private:
  struct Job {
    std::shared_ptr<std::atomic<bool>> ended;
    std::jthread thread;  // joins when it goes
  };

  // A job that has ended leaves its thread at most returning: joining it takes no time.
  void join_ended() {
    std::erase_if(jobs_, [](const Job& job) { return job.ended->load(); });
  }

  std::vector<Job> jobs_;
};

}  // namespace

Worker::Worker(QObject* owner) : poster_(std::make_shared<UiPoster>(owner)) {}

Worker::~Worker() {
  poster_->detach();
  if (!thread_.joinable()) return;
  thread_.request_stop();
  if (ended_->load()) return;  // the thread only returns: joined below at once
  if (AbandonedJobs* abandoned = AbandonedJobs::of_application(true)) {
    abandoned->adopt(ended_, std::move(thread_));
  }
}

Result<void> Worker::start(Job job) {
  if (busy_) return Failure{"上一个任务尚未结束"};
  // The previous job has ended: its completion has run, or its stop was seen.
  if (thread_.joinable()) thread_.join();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto body = [this, job = std::move(job), poster = poster_, ended](std::stop_token stop) mutable {
    Completion completion;
    try {
      completion = job(stop);
    } catch (const Stopped&) {  // the stop was requested: nothing to post
    } catch (...) {             // jobs report their own failures; nothing may escape a thread
    }
    job = nullptr;  // let go of the job's inputs before the owner hears it is idle
    // The worker is only used on the UI thread, and the poster runs nothing once it is gone.
    poster->post([worker = this, stop, completion = std::move(completion)] {
      worker->busy_ = false;
      if (completion && (!stop.stop_requested() || worker->run_after_stop_)) completion();
    });
    ended->store(true);
  };
  try {
    thread_ = std::jthread(std::move(body));
  } catch (const std::system_error& e) {
    return Failure{e.what()};
  }
  ended_ = std::move(ended);
  busy_ = true;
  run_after_stop_ = false;
  return {};
}

void Worker::request_stop(AfterStop after) {
  if (!thread_.joinable()) return;
  const bool first = thread_.request_stop();
  if (after == AfterStop::drop_completion) {
    run_after_stop_ = false;
  } else if (first) {
    run_after_stop_ = true;
  }
}

bool finish_abandoned_jobs(std::chrono::milliseconds grace) {
  AbandonedJobs* abandoned = AbandonedJobs::of_application(false);
  if (!abandoned) return true;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (abandoned->running() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::size_t abandoned_jobs_running() {
  AbandonedJobs* abandoned = AbandonedJobs::of_application(false);
  return abandoned ? abandoned->running() : 0;
}

}  // namespace tarvelio
