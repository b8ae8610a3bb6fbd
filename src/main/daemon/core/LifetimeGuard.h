#pragma once

#include <memory>
#include <utility>

namespace marvokel::daemon {

// Wraps `fn` so that it runs only while the owner of `alive` lives: for
// callbacks that may arrive after a module is gone.
template <typename Fn>
auto guarded(const std::shared_ptr<bool>& alive, Fn fn) {
  return [alive = std::weak_ptr<bool>(alive), fn = std::move(fn)](auto&&... args) mutable {
    if (alive.lock()) fn(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace marvokel::daemon
