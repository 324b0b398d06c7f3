// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ui_poster.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace tarvelio {

namespace {

const QEvent::Type kActionWaiting = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// Receives one event per posted action and runs the oldest waiting action for each.
class UiPoster::Relay : public QObject {
 public:
  Relay(UiPoster* poster, QObject* receiver) : QObject(receiver), poster_(poster) {}

 protected:
  void customEvent(QEvent*) override {
    // Run outside the lock: an action may post again or open a dialog.
    if (auto action = poster_->take_next()) action();
  }

 private:
  UiPoster* poster_;  // outlives the relay's events: the receiver detaches before it deletes us
};

UiPoster::UiPoster(QObject* receiver) : relay_(new Relay(this, receiver)) {}

bool UiPoster::post(std::function<void()> action) {
  // Queueing and posting under one lock keeps events and actions in the same order, and keeps
  // the relay alive for the call: detach() waits for it.
  std::lock_guard lock(mutex_);
  if (!relay_) return false;
  queue_.push_back(std::move(action));
  QCoreApplication::postEvent(relay_, new QEvent(kActionWaiting));
  return true;
}

void UiPoster::detach() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    relay_ = nullptr;
    dropped.swap(queue_);
  }
}

std::function<void()> UiPoster::take_next() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return {};
  auto action = std::move(queue_.front());
  queue_.pop_front();
  return action;
}

}  // namespace tarvelio
