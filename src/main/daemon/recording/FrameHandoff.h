#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace marvokel::daemon {

// Grabbed frames on their way from the grabbing thread to the converting
// thread, through a fixed set of slots (the buffers a grab writes into). The
// grabbing side waits for a slot no longer than it says: with every slot
// queued or being converted until then it is told so and skips that frame, so
// a slow conversion drops frames instead of holding up the grab's timing. Jobs
// are converted in the order handed over.
template <class Job>
class FrameHandoff {
 public:
  explicit FrameHandoff(int slots) : free_(static_cast<std::size_t>(std::max(slots, 1)), true) {}

  // Grabbing side: a free slot to grab into, waiting for one until `until`
  // (not at all by default); none when there is none by then, or once closed.
  std::optional<int> reserve(std::chrono::steady_clock::time_point until = {}) {
    std::unique_lock lock(mutex_);
    std::optional<int> slot;
    freed_.wait_until(lock, until, [&] {
      if (closed_) return true;
      const auto it = std::find(free_.begin(), free_.end(), true);
      if (it == free_.end()) return false;
      *it = false;
      slot = static_cast<int>(it - free_.begin());
      return true;
    });
    return slot;
  }

  // Grabbing side: the grab into a reserved slot is ready for conversion.
  // False (the slot freed, the job dropped) once closed.
  bool submit(int slot, Job job) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) {
        free_[static_cast<std::size_t>(slot)] = true;
        return false;
      }
      queue_.emplace_back(slot, std::move(job));
    }
    ready_.notify_one();
    return true;
  }

  // Grabbing side: a reserved slot that was not used.
  void cancel(int slot) { release(slot); }

  // Converting side: the oldest job and its slot, waiting for one; none once closed.
  std::optional<std::pair<int, Job>> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    if (closed_) return std::nullopt;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    return job;
  }

  // Converting side: the slot's pixels are no longer needed.
  void release(int slot) {
    {
      std::lock_guard lock(mutex_);
      free_[static_cast<std::size_t>(slot)] = true;
    }
    freed_.notify_all();
  }

  // Jobs handed over and not yet taken by the converting side.
  int queued() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size());
  }

  // Ends the hand-over: jobs not yet taken are dropped (answers how many),
  // their slots freed, and `next` answers none from now on.
  int close() {
    int dropped = 0;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      for (auto& [slot, job] : queue_) free_[static_cast<std::size_t>(slot)] = true;
      dropped = static_cast<int>(queue_.size());
      queue_.clear();
    }
    ready_.notify_all();
    freed_.notify_all();
    return dropped;
  }

  // Opens it again for a new run, with every slot free.
  void reopen() {
    std::lock_guard lock(mutex_);
    closed_ = false;
    queue_.clear();
    std::fill(free_.begin(), free_.end(), true);
  }

 private:
  mutable std::mutex mutex_;  // a leaf
  std::condition_variable ready_;
  std::condition_variable freed_;
  std::vector<bool> free_;
  std::deque<std::pair<int, Job>> queue_;
  bool closed_ = false;
};

}  // namespace marvokel::daemon
