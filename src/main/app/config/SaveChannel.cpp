#include "app/config/SaveChannel.h"

namespace marvokel::config {

void SaveChannel::send() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    ++pending_;
  }
  cv_.notify_one();
}

void SaveChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
}

bool SaveChannel::receive() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return pending_ > 0 || closed_; });
  if (pending_ == 0) return false;
  pending_ = 0;
  return true;
}

bool SaveChannel::receive_within(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + period;
  cv_.wait_until(lock, deadline, [&] { return pending_ > 0 || closed_; });
  if (pending_ == 0) return false;
  pending_ = 0;
  return true;
}

}  // namespace marvokel::config
