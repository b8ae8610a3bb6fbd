#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace marvokel::test {

// Collects values handed over from other threads; a test waits for a
// condition on them with a deadline instead of sleeping.
template <typename T>
class Collector {
 public:
  void add(T value) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(value));
    }
    changed_.notify_all();
  }

  std::vector<T> items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

  // True when `done` holds for the collected items before the deadline.
  bool waitFor(const std::function<bool(const std::vector<T>&)>& done,
               std::chrono::milliseconds wait = std::chrono::milliseconds(10000)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return done(items_); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<T> items_;
};

}  // namespace marvokel::test
