#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "app/system/hotkeys/Accelerator.h"

namespace marvokel::hotkeys {

// The desktop's global hot keys: a combination registered here reaches the
// app whatever window has the focus. Main thread only; each call answers
// success or the desktop's reason for refusing. A combination registered
// twice (Escape before a recording and during a scroll capture) stays held
// until both registrations are let go.
class HotKeyService {
 public:
  virtual ~HotKeyService() = default;
  virtual std::expected<void, std::string> register_hotkey(const HotKey& hotkey) = 0;
  virtual std::expected<void, std::string> unregister_hotkey(const HotKey& hotkey) = 0;
};

// Called on the main thread for each press (true) or release (false) of a
// registered hot key, with its id.
using HotKeyCallback = std::function<void(std::uint32_t id, bool pressed)>;

}  // namespace marvokel::hotkeys
