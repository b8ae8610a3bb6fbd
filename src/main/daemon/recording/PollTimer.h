#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace marvokel::daemon {

// Calls `tick` on a thread of its own ("name"): at once, then every
// `interval`, until dropped. Dropping waits for a running tick to end.
class PollTimer {
 public:
  PollTimer(std::string name, std::chrono::milliseconds interval, std::function<void()> tick);
  ~PollTimer();
  PollTimer(const PollTimer&) = delete;
  PollTimer& operator=(const PollTimer&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace marvokel::daemon
