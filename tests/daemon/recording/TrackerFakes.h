#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "daemon/recording/TrackerInput.h"

namespace marvokel::daemon::testing {

// A wall clock the test sets; starts at 2026-12-16T14:00:00Z.
class FakeClock final : public TrackerClock {
 public:
  TimePoint now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ += std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
  }
  static TimePoint origin() { return TimePoint(std::chrono::seconds(1797429600)); }

 private:
  mutable std::mutex mutex_;
  TimePoint now_ = origin();
};

// Collects work for the main thread; the test runs it with drain().
class QueuedExecutor {
 public:
  MainExecutor executor() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    };
  }
  void drain() {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

class FakeWatch final : public InputWatch {
 public:
  explicit FakeWatch(bool& alive) : alive_(alive) { alive_ = true; }
  ~FakeWatch() override { alive_ = false; }

 private:
  bool& alive_;
};

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace marvokel::daemon::testing
