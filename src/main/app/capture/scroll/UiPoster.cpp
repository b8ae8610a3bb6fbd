#include "app/capture/scroll/UiPoster.h"

#include <QMetaObject>
#include <QObject>

namespace marvokel::scroll {

void UiPoster::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (!target_) return;
  // Queued onto the target: Qt drops the call when the target is deleted first.
  QMetaObject::invokeMethod(target_, std::move(work), Qt::QueuedConnection);
}

void UiPoster::close() {
  std::lock_guard lock(mutex_);
  target_ = nullptr;
}

}  // namespace marvokel::scroll
