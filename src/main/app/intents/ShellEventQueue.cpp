#include "app/intents/ShellEventQueue.h"

#include <QMetaObject>

namespace marvokel::intents {

void ShellEventQueue::push(ShellEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  schedule_locked();
}

void ShellEventQueue::start(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  schedule_locked();
}

void ShellEventQueue::schedule_locked() {
  if (!handler_ || drain_scheduled_ || events_.empty()) return;
  drain_scheduled_ = true;
  QMetaObject::invokeMethod(&drain_target_, [this] { drain(); }, Qt::QueuedConnection);
}

void ShellEventQueue::drain() {
  for (;;) {
    ShellEvent event;
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      if (events_.empty()) {
        drain_scheduled_ = false;
        return;
      }
      event = std::move(events_.front());
      events_.pop_front();
      handler = handler_;
    }
    // Without the lock: a handler may push further events.
    handler(event);
  }
}

}  // namespace marvokel::intents
