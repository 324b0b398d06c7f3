// Hands actions from worker threads to the UI thread of one receiver, in posting order, and
// drops them once the receiver is gone, so that a worker outliving its window stays harmless.
#pragma once

#include <functional>
#include <mutex>

class QObject;

namespace tarvelio {

class UiPoster {
 public:
  explicit UiPoster(QObject* receiver) : receiver_(receiver) {}
  UiPoster(const UiPoster&) = delete;
  UiPoster& operator=(const UiPoster&) = delete;

  // Any thread. The action runs later on the receiver's thread, after every action posted
  // before it; false when the receiver is gone and the action was dropped.
  bool post(std::function<void()> action);

  // The receiver's thread, in the receiver's destructor: nothing is posted from now on, and
  // Qt discards what is still queued when the receiver is destroyed.
  void detach();

 private:
  std::mutex mutex_;
  QObject* receiver_;
};

}  // namespace tarvelio
