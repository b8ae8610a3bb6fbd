#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace marvokel::thread {

// A one-shot completion signal: work that is still running hands the
// receiving end to whoever waits for it. The sender completes it by firing,
// or by being dropped without firing ("closed"), so a waiter never hangs on a
// lost sender. The receiver learns of either through one callback, run on the
// thread that fired or dropped the sender (or at once, when registered after
// completion); callers that need a particular thread post from there.
enum class OneShotOutcome { fired, closed };

namespace detail {
struct OneShotState {
  std::mutex mutex;
  std::optional<OneShotOutcome> outcome;         // guarded by mutex
  std::function<void(OneShotOutcome)> callback;  // guarded by mutex

  void complete(OneShotOutcome result) {
    std::function<void(OneShotOutcome)> run;
    {
      std::lock_guard lock(mutex);
      if (outcome) return;
      outcome = result;
      run = std::move(callback);
      callback = nullptr;
    }
    // Outside the lock: the callback may take other locks or post work.
    if (run) run(result);
  }
};
}  // namespace detail

class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { close(); }

  // Completes the signal as fired; the sender is used up.
  void fire() {
    if (auto state = std::exchange(state_, nullptr)) state->complete(OneShotOutcome::fired);
  }

 private:
  void close() {
    if (auto state = std::exchange(state_, nullptr)) state->complete(OneShotOutcome::closed);
  }

  std::shared_ptr<detail::OneShotState> state_;
};

class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState> state) : state_(std::move(state)) {}
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;
  OneShotReceiver(const OneShotReceiver&) = delete;
  OneShotReceiver& operator=(const OneShotReceiver&) = delete;

  // The outcome so far; none while the sender is still out.
  std::optional<OneShotOutcome> outcome() const {
    std::lock_guard lock(state_->mutex);
    return state_->outcome;
  }

  // Calls `callback` once with the outcome: now when the signal has already
  // completed, else from the completing thread. Replaces an earlier callback.
  void on_complete(std::function<void(OneShotOutcome)> callback) {
    std::optional<OneShotOutcome> done;
    {
      std::lock_guard lock(state_->mutex);
      done = state_->outcome;
      if (!done) state_->callback = std::move(callback);
    }
    if (done) callback(*done);
  }

 private:
  std::shared_ptr<detail::OneShotState> state_;
};

inline std::pair<OneShotSender, OneShotReceiver> make_one_shot() {
  auto state = std::make_shared<detail::OneShotState>();
  return {OneShotSender(state), OneShotReceiver(state)};
}

}  // namespace marvokel::thread
