// What the app benchmarks share: a connection of their own to the display
// that looks at windows and pixels and types keys through XTEST, and the
// figures they print. Not a test helper: nothing here asserts.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marvokel::bench {

using Clock = std::chrono::steady_clock;

// A rectangle in root coordinates.
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

class XProbe {
 public:
  XProbe();  // $DISPLAY; throws when it cannot connect
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  int screen_width() const { return width_; }
  int screen_height() const { return height_; }

  // 0xRRGGBB of the screen at (x, y), as a grab of the root shows it.
  std::uint32_t pixel(int x, int y);

  // Presses the keys in order and releases them in reverse, through XTEST.
  void type_chord(const std::vector<std::uint32_t>& keysyms);
  void move_pointer(int x, int y);
  // Presses the first button at (x0, y0), moves in steps to (x1, y1) and
  // releases there, through XTEST: a selection dragged as a hand would.
  void drag(int x0, int y0, int x1, int y1);

  // How many windows the window manager's list names (_NET_CLIENT_LIST).
  std::size_t managed_windows();
  // A shown direct child of the root (a top-level or override-redirect window).
  struct TopLevel {
    xcb_window_t window = 0;
    WindowRect rect;
    std::optional<std::uint32_t> pid;
    std::string title;
  };
  // The shown direct children of the root. Every request of a step goes out
  // before the first answer is read: the look costs the server a few waits,
  // not a few per window, and so slows what is measured as little as it can.
  std::vector<TopLevel> shown_top_levels();
  WindowRect rect_of(xcb_window_t window);
  std::optional<std::uint32_t> pid_of(xcb_window_t window);
  bool viewable(xcb_window_t window);
  // A shown window of process `pid` inside a top-level window of process
  // `host`: an icon that the tray `host` embedded.
  std::optional<WindowRect> embedded_window(pid_t pid, pid_t host);

  // Whether a system tray holds the screen's tray selection.
  bool tray_present();

  // Reports every change of the screen's pixels and of the root's children
  // from now on; wait_for_change then returns early when one comes.
  void watch_screen();
  // Waits up to `limit` for a watched change (or any event); drains the
  // queue. Whether the screen's pixels changed.
  bool wait_for_change(std::chrono::milliseconds limit);

 private:
  template <typename Visit>
  void walk(xcb_window_t window, const Visit& visit);
  xcb_atom_t atom(const char* name);

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  int width_ = 0, height_ = 0;
  std::uint32_t damage_ = 0;
  std::uint8_t damage_event_ = 0;
  xcb_atom_t pid_atom_ = 0;
};

// Waits (watching the screen) until `done` holds or `limit` passes;
// answers the time it held, or none.
template <typename Done>
std::optional<Clock::time_point> wait_until(XProbe& probe, Done&& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (done()) return Clock::now();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Changes wake the wait at once; the short limit only bounds how late a
    // change that raised no event (a tray relayout, a property) is seen.
    probe.wait_for_change(std::min(left, std::chrono::milliseconds(2)));
  }
}

// Median, first and largest of a series of milliseconds.
struct Figures {
  double first = 0, median_warm = 0, max_warm = 0;
  int runs = 0;
};
Figures figures_of(const std::vector<double>& ms);

// The pid of a program named `name` running on this process's $DISPLAY, or none.
std::optional<pid_t> program_on_display(const std::string& name);

std::string load_average();

}  // namespace marvokel::bench
