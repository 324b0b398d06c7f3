// SPDX-License-Identifier: GPL-3.0-or-later
// Hands actions from worker threads to the UI thread of one receiver, in posting order, and
// drops them once the receiver is gone, so that a worker outliving its window stays harmless.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

class QObject;

namespace tarvelio {

class UiPoster {
 public:
  // The receiver's thread. The poster may outlive the receiver (workers share it).
  explicit UiPoster(QObject* receiver);
  UiPoster(const UiPoster&) = delete;
  UiPoster& operator=(const UiPoster&) = delete;

  // Any thread. The action runs later on the receiver's thread, after every action posted
  // before it; false when the receiver is gone and the action was dropped.
  bool post(std::function<void()> action);

  // The receiver's thread, in the receiver's destructor: nothing is posted from now on, and
  // what is still queued is dropped with the receiver.
  void detach();

 private:
  class Relay;

  // The receiver's thread: the oldest queued action, or nothing.
  std::function<void()> take_next();

  // The actions themselves travel through this queue, under a mutex of ours, rather than inside
  // Qt's events: Qt's event queue only says "one more is waiting".
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  Relay* relay_;  // a child of the receiver, so the receiver deletes it on its own thread
};

}  // namespace tarvelio
