#include "daemon/recording/PollTimer.h"

#include "common/thread/ThreadName.h"

namespace marvokel::daemon {

PollTimer::PollTimer(std::string name, std::chrono::milliseconds interval, std::function<void()> tick) {
  thread_ = std::thread([this, name = std::move(name), interval, tick = std::move(tick)] {
    thread::set_current_name(name);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      tick();
      lock.lock();
      // Fixed-rate ticks; after a stall, carry on from now instead of catching up.
      next = std::max(next + interval, std::chrono::steady_clock::now());
      wake_.wait_until(lock, next, [this] { return stopping_; });
    }
  });
}

PollTimer::~PollTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace marvokel::daemon
