#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/config/ShortcutsConfig.h"
#include "app/intents/ShellEvent.h"
#include "app/state/ShellSnapshot.h"

namespace marvokel::state {

// The tray icon and the global shortcuts as the rest of the shell drives
// them. The app holds none until both are up; until then applying the
// settings changes nothing native. Main thread only.
class NativeShellPort {
 public:
  virtual ~NativeShellPort() = default;
  virtual void update_tray(const ShellSnapshot& snapshot) = 0;
  // False takes the tray icon away (the next tray update with
  // general.hideMenuBarIcon off brings it back); true leaves a shown icon as it is.
  virtual void set_tray_visible(bool visible) = 0;
  // Replaces every registered global shortcut.
  virtual void register_shortcuts(const std::vector<config::GlobalShortcut>& bindings) = 0;
  // True lets go of the global shortcuts, so their keys reach the focused
  // window (a shortcut being recorded); bindings registered meanwhile wait.
  // False takes the latest bindings again.
  virtual void suspend_shortcuts(bool on) = 0;
  // The temporary keys: Escape before a recording starts, Enter and Escape
  // during a scroll capture.
  virtual void set_prerecording_escape(bool on) = 0;
  virtual void set_scroll_capture_keys(bool on) = 0;
  // The event a pressed hot key stands for (a temporary key's own event, or
  // its intent with the tray icon as anchor); none for an unregistered id.
  virtual std::optional<intents::ShellEvent> route_hotkey(std::uint32_t id) = 0;
};

}  // namespace marvokel::state
