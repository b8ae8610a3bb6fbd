#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <QPointer>
#include <QWidget>

#include "app/ui/menu/MenuItems.h"

namespace marvokel::menu {
class MenuView;
}
namespace marvokel::theme {
class ThemeProvider;
}

namespace marvokel::tray_menu {

// The tray menu's time limits; tests shorten them.
struct TrayMenuTimings {
  // A click this soon after focus loss closed the menu does not reopen it.
  std::chrono::milliseconds reopen_guard{250};
  // A dismissed menu closes this long after its next frame ...
  std::chrono::milliseconds close_after_frame{100};
  // ... or this long after the dismissal, whichever comes first.
  std::chrono::milliseconds close_fallback{200};
};

// The tray menu's window: a frameless panel holding the kit's menu list.
// Closed (0) -> open (1) when made -> active (2) when the window manager
// gives it the focus -> closing (3) on dismiss -> closed and unregistered.
// Only an active menu closes when it loses the focus. UI thread only.
class TrayMenuWindow : public QWidget {
  Q_OBJECT

 public:
  enum class State : std::uint8_t { Closed = 0, Open = 1, Active = 2, Closing = 3 };

  struct Hooks {
    // True while the application quits: dismissal closes at once then.
    std::function<bool()> quitting;
    // Called when an active menu loses the focus, before it is dismissed.
    std::function<void()> focus_lost;
  };

  TrayMenuWindow(const std::vector<menu::MenuItem>& rows, int max_height, const theme::ThemeProvider& provider,
                 TrayMenuTimings timings, Hooks hooks);

  State state() const { return state_; }
  bool dismissed() const { return dismissed_; }
  menu::MenuView* view() const { return view_; }

  // From open or active: fades the menu and closes it shortly after.
  void dismiss();
  // Hides the window at once, forgets its registration and deletes it later.
  void close_now();
  // The window's activation changed (also called by changeEvent).
  void activation_changed(bool active);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void scheduled_close();

  menu::MenuView* view_ = nullptr;
  TrayMenuTimings timings_;
  Hooks hooks_;
  State state_ = State::Open;
  bool dismissed_ = false;
};

}  // namespace marvokel::tray_menu
