#pragma once

#include <functional>
#include <memory>

namespace marvokel::daemon::native {

// A listen-only watch of Space presses anywhere on the desktop: the key is
// seen, never taken. Runs its own X connection and thread ("space-key-watch");
// dropping the watch stops the thread and closes the connection.
class SpaceKeyWatch {
 public:
  // Starts watching; onSpace is called on the watch's thread for each press.
  // Nothing when the watch cannot start (no X server, no XInput 2, no Space key).
  static std::unique_ptr<SpaceKeyWatch> start(std::function<void()> onSpace);

  ~SpaceKeyWatch();
  SpaceKeyWatch(const SpaceKeyWatch&) = delete;
  SpaceKeyWatch& operator=(const SpaceKeyWatch&) = delete;

  struct State;

 private:
  explicit SpaceKeyWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace marvokel::daemon::native
