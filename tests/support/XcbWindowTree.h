#pragma once

// A connection of the test's own to an X display, to look at the windows
// there as the server holds them: titles, owners, stacking, focus.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

namespace marvokel::test {

class XcbWindowTree {
 public:
  // The display named `display`; without a name, $DISPLAY.
  explicit XcbWindowTree(const std::string& display = {});
  ~XcbWindowTree();
  XcbWindowTree(const XcbWindowTree&) = delete;
  XcbWindowTree& operator=(const XcbWindowTree&) = delete;

  // The windows (shown ones only, or all) titled `title` (WM_NAME), at any depth.
  std::vector<xcb_window_t> windows_titled(const std::string& title, bool shown_only);
  // The first shown window titled `title`; 0 when none.
  xcb_window_t shown_window_titled(const std::string& title);
  // Whether a shown window carries the title `title`.
  bool shows_window_titled(const std::string& title) { return shown_window_titled(title) != 0; }

  // The rectangle (root coordinates) of a shown window of process `pid`
  // that sits inside a top-level window of process `host`: an icon the
  // tray `host` embedded.
  std::optional<QRect> embedded_window(pid_t pid, pid_t host);
  // Whether `window` sits inside a top-level window of process `host`.
  bool inside_of(xcb_window_t window, pid_t host);

  // Where the top-level window holding `window` lies among the root's
  // children, bottom first; -1 when it is gone.
  int position_of(xcb_window_t window);
  // The window the window manager says has the focus (_NET_ACTIVE_WINDOW).
  xcb_window_t active_window();
  // The window that has the keyboard focus.
  xcb_window_t input_focus();
  // `window`'s rectangle in root coordinates; empty when it is gone.
  QRect rect(xcb_window_t window);

  // Asks `window` to close, as a window manager's close button does.
  void close(xcb_window_t window);

 private:
  template <typename Visit>
  void walk(xcb_window_t window, const Visit& visit);
  xcb_atom_t atom(const std::string& name);
  std::optional<std::uint32_t> pid_of(xcb_window_t window);
  xcb_window_t top_level_of(xcb_window_t window);
  bool viewable(xcb_window_t window);

  xcb_connection_t* conn_;
  xcb_window_t root_ = 0;
};

}  // namespace marvokel::test
