#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace marvokel::daemon {

// The handle of work that ends later on the main thread and yields a T:
// anybody holding a copy can wait for it. Main thread only (no locks): the
// recording module's flows are continuations on the daemon's event loop.
//
// Waiters run in the order they were added, synchronously inside `complete`
// (or at once when added after it), so a flow's steps keep the order in which
// the work ended.
template <typename T>
class MainTask {
 public:
  MainTask() : state_(std::make_shared<State>()) {}

  bool isDone() const { return state_->value.has_value(); }
  // Only once done.
  const T& value() const { return *state_->value; }

  // The first call settles the task; later calls are ignored.
  void complete(T value) const {
    if (state_->value) return;
    state_->value = std::move(value);
    auto waiters = std::exchange(state_->waiters, {});
    for (auto& waiter : waiters) waiter(*state_->value);
  }

  void onDone(std::function<void(const T&)> waiter) const {
    if (state_->value) {
      waiter(*state_->value);
      return;
    }
    state_->waiters.push_back(std::move(waiter));
  }

  friend bool operator==(const MainTask& a, const MainTask& b) { return a.state_ == b.state_; }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::function<void(const T&)>> waiters;
  };
  std::shared_ptr<State> state_;
};

// A task that yields nothing and cannot fail (a recording's start task).
using VoidTask = MainTask<std::monostate>;

}  // namespace marvokel::daemon
