#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace marvokel::thread {

// Wakes a thread that watches several channels at once: every watched
// channel bumps the generation when something arrives or its last sender
// goes. The watcher notes the generation, checks its channels in its own
// order, and waits for a newer generation only when none was ready.
class Waker {
 public:
  std::uint64_t generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  void wake() {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
    }
    changed_.notify_all();
  }
  // True when the generation moved past `seen`, false at the deadline.
  bool wait(std::uint64_t seen, std::optional<std::chrono::steady_clock::time_point> deadline) const {
    std::unique_lock lock(mutex_);
    auto moved = [&] { return generation_ != seen; };
    if (!deadline) {
      changed_.wait(lock, moved);
      return true;
    }
    return changed_.wait_until(lock, *deadline, moved);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::uint64_t generation_ = 0;  // guarded by mutex_
};

namespace detail {
// Watchers held weakly: a finished wait simply lets its waker go.
struct WatcherList {
  std::vector<std::weak_ptr<Waker>> wakers;

  void add(const std::shared_ptr<Waker>& waker) {
    std::erase_if(wakers, [](const auto& w) { return w.expired(); });
    wakers.push_back(waker);
  }
  void wake_all() {
    for (auto& w : wakers)
      if (auto strong = w.lock()) strong->wake();
  }
};

template <typename T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> queue;         // guarded by mutex
  const std::size_t capacity;  // 0: unbounded
  int senders = 0;             // guarded by mutex
  bool receiver_alive = true;  // guarded by mutex
  WatcherList watchers;        // guarded by mutex

  bool full() const { return capacity != 0 && queue.size() >= capacity; }
};
}  // namespace detail

enum class ChannelError { empty, timeout, closed };
enum class SendError { full, disconnected };

// First in first out channel between threads: any number of senders, one
// receiver, bounded (a send waits for room) or unbounded. The receiver sees
// "closed" once every sender is gone and the queue is empty; senders see
// "disconnected" once the receiver is gone.
template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  explicit operator bool() const { return state_ != nullptr; }

  // Waits for room; false when the receiver is gone (the value is dropped).
  bool send(T value) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return !state_->receiver_alive || !state_->full(); });
    if (!state_->receiver_alive) return false;
    push_locked(std::move(value));
    return true;
  }

  // Never waits.
  std::expected<void, SendError> try_send(T value) const {
    if (!state_) return std::unexpected(SendError::disconnected);
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return std::unexpected(SendError::disconnected);
    if (state_->full()) return std::unexpected(SendError::full);
    push_locked(std::move(value));
    return {};
  }

  bool receiver_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) {
        state_->changed.notify_all();
        state_->watchers.wake_all();
      }
    }
    state_.reset();
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void push_locked(T value) const {
    state_->queue.push_back(std::move(value));
    state_->changed.notify_all();
    state_->watchers.wake_all();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      reset();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { reset(); }

  explicit operator bool() const { return state_ != nullptr; }

  // Blocks; nothing once the channel is closed and drained.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    auto taken = take_locked();
    if (!taken) return std::nullopt;
    return std::move(*taken);
  }

  std::expected<T, ChannelError> recv_until(std::chrono::steady_clock::time_point deadline) {
    if (!state_) return std::unexpected(ChannelError::closed);
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_until(lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    auto taken = take_locked();
    if (!taken && taken.error() == ChannelError::empty) return std::unexpected(ChannelError::timeout);
    return taken;
  }

  std::expected<T, ChannelError> try_recv() {
    if (!state_) return std::unexpected(ChannelError::closed);
    std::lock_guard lock(state_->mutex);
    return take_locked();
  }

  // A value waits, or no sender is left: a receive would not block.
  bool ready() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->queue.empty() || state_->senders == 0;
  }

  void watch(const std::shared_ptr<Waker>& waker) const {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->watchers.add(waker);
  }

  // Drops the queued values and tells the senders nobody listens any more.
  void reset() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
      state_->changed.notify_all();
    }
    state_.reset();
    // `dropped` is released outside the lock: values may own other channels.
  }

 private:
  std::expected<T, ChannelError> take_locked() {
    if (!state_->queue.empty()) {
// g++ 12 takes the move of a disengaged std::optional payload for a read of
// its uninitialised members once inlined (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
      T value = std::move(state_->queue.front());
#pragma GCC diagnostic pop
      state_->queue.pop_front();
      state_->changed.notify_all();
      return value;
    }
    return std::unexpected(state_->senders == 0 ? ChannelError::closed : ChannelError::empty);
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// capacity 0 makes an unbounded channel.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

// A stop signal without payload: it fires when a sender cancels or when the
// last sender is released. Receivers only look (nothing is consumed), so any
// number of them may watch the same signal.
namespace detail {
struct CancelState {
  std::mutex mutex;
  bool fired = false;    // guarded by mutex
  int senders = 0;       // guarded by mutex
  WatcherList watchers;  // guarded by mutex

  void fire_locked() {
    if (fired) return;
    fired = true;
    watchers.wake_all();
  }
};
}  // namespace detail

class CancelSender {
 public:
  CancelSender() = default;
  explicit CancelSender(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) { attach(); }
  CancelSender(const CancelSender& other) : state_(other.state_) { attach(); }
  CancelSender(CancelSender&& other) noexcept : state_(std::move(other.state_)) {}
  CancelSender& operator=(CancelSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~CancelSender() { reset(); }

  explicit operator bool() const { return state_ != nullptr; }

  void cancel() const {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->fire_locked();
  }

  // Releasing the last sender fires the signal too.
  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->fire_locked();
    }
    state_.reset();
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }

  std::shared_ptr<detail::CancelState> state_;
};

class CancelReceiver {
 public:
  explicit CancelReceiver(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}

  bool fired() const {
    std::lock_guard lock(state_->mutex);
    return state_->fired;
  }
  void watch(const std::shared_ptr<Waker>& waker) const {
    std::lock_guard lock(state_->mutex);
    state_->watchers.add(waker);
  }

 private:
  std::shared_ptr<detail::CancelState> state_;
};

inline std::pair<CancelSender, CancelReceiver> make_cancel_channel() {
  auto state = std::make_shared<detail::CancelState>();
  return {CancelSender(state), CancelReceiver(state)};
}

}  // namespace marvokel::thread
