#pragma once

#include <functional>

namespace marvokel::state {

// The system permissions the app asks about. The X11 desktop has no such
// permissions to grant: the desktop's implementation answers from what the X
// server offers, and tests substitute their own answers so the prompt paths
// stay covered.
class Permissions {
 public:
  virtual ~Permissions() = default;
  // Whether the process may act on other applications' windows.
  virtual bool accessibility_trusted() const = 0;
  // Asks the system to show its accessibility prompt.
  virtual void prompt_for_accessibility() = 0;
  // Whether the process may read the screen's pixels.
  virtual bool screen_capture_allowed() const = 0;
};

// Accessibility counts as granted when the X server has XInput 2 (what the
// desktop-icon and key watchers need); screen capture when the display
// answers a grab of one root pixel. Neither has a prompt to show.
class DesktopPermissions final : public Permissions {
 public:
  using Probe = std::function<bool()>;
  DesktopPermissions();
  DesktopPermissions(Probe accessibility, Probe screen_capture)
      : accessibility_(std::move(accessibility)), screen_capture_(std::move(screen_capture)) {}

  bool accessibility_trusted() const override { return accessibility_(); }
  void prompt_for_accessibility() override {}
  bool screen_capture_allowed() const override { return screen_capture_(); }

 private:
  Probe accessibility_;
  Probe screen_capture_;
};

}  // namespace marvokel::state
