#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

#include "app/intents/ShellEvent.h"

namespace marvokel::intents {

// Shell events on their way to the main thread. Any thread may push; the
// drain runs on the Qt event loop, one event at a time in push order. Events
// pushed before the drain task starts wait for it.
class ShellEventQueue {
 public:
  using Handler = std::function<void(const ShellEvent&)>;

  void push(ShellEvent event);
  // Main thread: from now on events are handed to `handler`.
  void start(Handler handler);

 private:
  void schedule_locked();
  void drain();

  // Drains are queued calls on this object, so a drain still pending when the
  // queue goes away is dropped with it. Lives on the thread that made the queue.
  QObject drain_target_;
  std::mutex mutex_;
  std::deque<ShellEvent> events_;  // guarded by mutex_
  Handler handler_;                // guarded by mutex_; set once by start
  bool drain_scheduled_ = false;   // guarded by mutex_
};

}  // namespace marvokel::intents
