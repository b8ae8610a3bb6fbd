#pragma once

namespace marvokel::state {

// The system permissions the app asks about. The X11 desktop has no
// accessibility permission: the desktop's implementation reports it granted,
// and tests substitute one that refuses so the prompt paths stay covered.
class Permissions {
 public:
  virtual ~Permissions() = default;
  // Whether the process may act on other applications' windows.
  virtual bool accessibility_trusted() const = 0;
  // Asks the system to show its accessibility prompt.
  virtual void prompt_for_accessibility() = 0;
};

class DesktopPermissions final : public Permissions {
 public:
  bool accessibility_trusted() const override { return true; }
  // Never reached while trust is granted; there is no prompt to show.
  void prompt_for_accessibility() override {}
};

}  // namespace marvokel::state
