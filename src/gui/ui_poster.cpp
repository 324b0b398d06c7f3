#include "gui/ui_poster.h"

#include <QMetaObject>
#include <QObject>

namespace tarvelio {

bool UiPoster::post(std::function<void()> action) {
  // Posting under the lock keeps the receiver alive for the call: detach() waits for it.
  std::lock_guard lock(mutex_);
  if (!receiver_) return false;
  return QMetaObject::invokeMethod(receiver_, std::move(action), Qt::QueuedConnection);
}

void UiPoster::detach() {
  std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}

}  // namespace tarvelio
