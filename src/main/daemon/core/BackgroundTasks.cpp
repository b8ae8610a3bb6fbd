#include "daemon/core/BackgroundTasks.h"

#include <QThreadPool>

namespace marvokel::daemon {

BackgroundTasks::~BackgroundTasks() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

bool BackgroundTasks::idle() {
  std::lock_guard lock(mutex_);
  return running_ == 0;
}

void BackgroundTasks::start(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  QThreadPool::globalInstance()->start([this, job = std::move(job)] {
    job();
    // Notified under the lock: the destructor may end the moment it sees zero.
    std::lock_guard lock(mutex_);
    --running_;
    idle_.notify_all();
  });
}

}  // namespace marvokel::daemon
