#pragma once

// What the cursor and keyboard trackers read of the desktop. The X11
// implementation is in daemon/platform/; tests give fakes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/recording/RecordingRecords.h"

namespace marvokel::daemon {

// Wall-clock time for the trackers (the meta block's "startTime" is a date).
class TrackerClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~TrackerClock() = default;
  virtual TimePoint now() const = 0;
};
const TrackerClock& systemTrackerClock();

// Runs work on the main thread, after what is already queued there.
using MainExecutor = std::function<void(std::function<void()>)>;
// The daemon's Qt event loop.
MainExecutor qtMainExecutor();

// Ends a watch when dropped.
class InputWatch {
 public:
  virtual ~InputWatch() = default;
};

// Pointer, buttons and cursor image. Called on the main thread.
class PointerInput {
 public:
  // Global coordinates, y downwards (the same space as the recorded bounds).
  struct Pointer {
    double x = 0;
    double y = 0;
    bool leftDown = false;
    bool rightDown = false;
  };
  struct CursorImage {
    int width = 0;
    int height = 0;
    int hotSpotX = 0;
    int hotSpotY = 0;
    std::int64_t dataHash = 0;  // stable within one run only
    std::string name;           // the cursor's name in its theme; may be empty
  };
  enum class Button { left, right };
  struct ButtonEvent {
    Button button = Button::left;
    bool pressed = false;
  };

  virtual ~PointerInput() = default;
  virtual std::optional<Pointer> pointer() = 0;
  virtual std::optional<CursorImage> cursorImage() = 0;
  // The window's current bounds; none when they cannot be read.
  virtual std::optional<RecordingRect> windowBounds(std::uint32_t windowID) = 0;
  // Presses and releases anywhere on the desktop (also on our own windows),
  // reported on the main thread through `executor`. None when they cannot
  // be watched.
  virtual std::unique_ptr<InputWatch> watchButtons(std::function<void(ButtonEvent)> onButton,
                                                   MainExecutor executor) = 0;
};

// Modifier flags of a key event (the values keys.json's modifier names stand for).
enum KeyModifierFlag : std::uint32_t {
  keyModifierShift = 0x20000,
  keyModifierControl = 0x40000,
  keyModifierOption = 0x80000,
  keyModifierCommand = 0x100000,
  keyModifierFn = 0x800000,
};

class KeyInput {
 public:
  struct KeyEvent {
    int keyCode = 0;                // virtual key code of the key (keys.json's "keyCode")
    std::uint32_t modifiers = 0;    // KeyModifierFlag bits held at the event
    bool pressed = false;           // false: released
  };
  virtual ~KeyInput() = default;
  // Key presses and releases anywhere, listen-only, on the main thread
  // through `executor`. None when the desktop refuses (no XInput 2).
  virtual std::unique_ptr<InputWatch> watchKeys(std::function<void(KeyEvent)> onKey, MainExecutor executor) = 0;
};

// This desktop's inputs (X11: XInput 2 raw events, XFixes cursor images).
std::shared_ptr<PointerInput> desktopPointerInput();
std::shared_ptr<KeyInput> desktopKeyInput();

}  // namespace marvokel::daemon
