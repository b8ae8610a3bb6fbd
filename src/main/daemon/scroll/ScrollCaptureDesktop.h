#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPoint>

namespace marvokel::daemon {

// Synthetic pointer input for auto-scroll. Points are global top-left
// coordinates. Main thread.
class ScrollInput {
 public:
  virtual ~ScrollInput() = default;
  // Whether this process may post input events at all.
  virtual bool canPostEvents() = 0;
  virtual void warpPointer(QPoint to) = 0;
  // Where the pointer is; nothing when it cannot be read.
  virtual std::optional<QPoint> pointerLocation() = 0;
  // Scrolls the content under `at` down by `clicks` wheel clicks (zero posts
  // nothing). False when the events cannot be made or sent.
  virtual bool postWheelClicks(int clicks, QPoint at) = 0;
};

// The session's system-wide Escape and Return keys, taken from every other
// application while registered. Main thread.
class ScrollHotKeys {
 public:
  enum class Key { escape = 1, enter = 2 };
  virtual ~ScrollHotKeys() = default;
  // Registers both keys; `pressed` runs on the main thread for every press.
  // False (and nothing stays registered) when either key cannot be taken.
  virtual bool registerKeys(std::function<void(Key)> pressed) = 0;
  // Safe when nothing is registered.
  virtual void unregisterKeys() = 0;
};

// The desktop's own: XTest input and key grabs on the root window.
std::unique_ptr<ScrollInput> makeSystemScrollInput();
std::unique_ptr<ScrollHotKeys> makeSystemScrollHotKeys();

}  // namespace marvokel::daemon
