#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace marvokel::thread {

// A channel that holds at most one value: any number of senders, one
// receiver. A send never blocks: it fails when the slot is full or the
// receiver is gone. The receiver learns when every sender has gone without
// sending ("closed"), so a waiter is never left hanging on a lost sender.
namespace detail {
template <typename T>
struct SlotState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<T> slot;       // guarded by mutex
  int senders = 0;             // guarded by mutex
  bool receiver_alive = true;  // guarded by mutex
};
}  // namespace detail

enum class RecvError { timeout, closed };

template <typename T>
class SlotSender {
 public:
  explicit SlotSender(std::shared_ptr<detail::SlotState<T>> state) : state_(std::move(state)) { attach(); }
  SlotSender(const SlotSender& other) : state_(other.state_) { attach(); }
  SlotSender(SlotSender&& other) noexcept : state_(std::move(other.state_)) {}
  SlotSender& operator=(SlotSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~SlotSender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->changed.notify_all();
  }

  // False when the value could not be delivered (slot full, receiver gone).
  bool send(T value) const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive || state_->slot) return false;
    state_->slot = std::move(value);
    state_->changed.notify_all();
    return true;
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }

  std::shared_ptr<detail::SlotState<T>> state_;
};

template <typename T>
class SlotReceiver {
 public:
  explicit SlotReceiver(std::shared_ptr<detail::SlotState<T>> state) : state_(std::move(state)) {}
  SlotReceiver(SlotReceiver&&) noexcept = default;
  SlotReceiver& operator=(SlotReceiver&& other) noexcept {
    release();
    state_ = std::move(other.state_);
    return *this;
  }
  SlotReceiver(const SlotReceiver&) = delete;
  SlotReceiver& operator=(const SlotReceiver&) = delete;
  ~SlotReceiver() { release(); }

  // The value, or why none came before `deadline`.
  std::expected<T, RecvError> recv_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_until(lock, deadline, [&] { return state_->slot || state_->senders == 0; });
    return take_locked();
  }

  // Waits without a time limit; only value or closed.
  std::expected<T, RecvError> recv() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->slot || state_->senders == 0; });
    return take_locked();
  }

 private:
  std::expected<T, RecvError> take_locked() {
    if (state_->slot) {
      T value = std::move(*state_->slot);
      state_->slot.reset();
      return value;
    }
    return std::unexpected(state_->senders == 0 ? RecvError::closed : RecvError::timeout);
  }

  void release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->slot.reset();
  }

  std::shared_ptr<detail::SlotState<T>> state_;
};

template <typename T>
std::pair<SlotSender<T>, SlotReceiver<T>> make_slot_channel() {
  auto state = std::make_shared<detail::SlotState<T>>();
  return {SlotSender<T>(state), SlotReceiver<T>(state)};
}

}  // namespace marvokel::thread
