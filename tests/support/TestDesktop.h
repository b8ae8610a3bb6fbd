#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/process/ChildProcess.h"
#include "platform/Geometry.h"
#include "platform/RgbaImage.h"
#include "support/DaemonProcess.h"

namespace marvokel::test {

// A QApplication for in-process widget tests, made once.
void ensureApplication();

// Runs the Qt event loop (made when missing) until `condition` holds or `wait` passes;
// returns the condition.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait = std::chrono::seconds(10));

// Windows of another process (marvokel-test-windows), each given as
// "WxH+X+Y:TITLE:RRGGBB" (":override" appended: a popup the window manager
// leaves alone, never listed); gone when dropped. Ready once mapped and, with
// `untilListed`, once this process's window list shows every one of them.
class TestWindows {
 public:
  enum class Wait { untilListed, untilMapped };
  explicit TestWindows(const std::vector<std::string>& specs, Wait wait = Wait::untilListed);
  const std::vector<std::uint32_t>& ids() const { return ids_; }
  pid_t pid() const { return host_.pid(); }
  // Repaints the `index`-th window's checkerboard in `colour`; returns once the server has.
  void recolour(std::size_t index, std::uint32_t colour);

 private:
  DaemonProcess host_;
  std::vector<std::uint32_t> ids_;
};

// The colour marvokel-test-windows paints at (x, y) of a window's client area.
std::uint32_t checkerColour(std::uint32_t colour, int x, int y);

// Sets a picture as the desktop's wallpaper, as hsetroot and feh do, for as
// long as it lives: the root window's background, published as the root
// pixmap (_XROOTPMAP_ID, ESETROOT_PMAP_ID).
class RootPixmap {
 public:
  explicit RootPixmap(const std::function<std::uint32_t(int x, int y)>& rgb);
  ~RootPixmap();
  RootPixmap(const RootPixmap&) = delete;
  RootPixmap& operator=(const RootPixmap&) = delete;

 private:
  std::uint32_t pixmap_ = 0;
};

// The desktop's wallpaper set the ways people set it, with the programs they
// use, for as long as it lives; then the bare black root again.
class Wallpaper {
 public:
  enum class Setter {
    colour,            // xsetroot -solid: a bare root colour, no picture
    rootPicture,       // display -window root: the root's background picture, not published
    publishedPicture,  // hsetroot: the root's background picture, published as _XROOTPMAP_ID
  };
  // The colour of `colour`, and the top-left corner of the pictures (a
  // gradient to #2e6f8e down and across the screen).
  static constexpr std::uint32_t kColour = 0x5f4565;
  // `folder` holds the picture.
  Wallpaper(Setter setter, const std::filesystem::path& folder);
  ~Wallpaper();
  Wallpaper(const Wallpaper&) = delete;
  Wallpaper& operator=(const Wallpaper&) = delete;
  // For test names.
  static const char* name(Setter setter);
};

// RandR monitors replacing the server's own for as long as it lives
// (xrandr --setmonitor), each "NAME WxH+X+Y". The display is named on every
// call: a fixture may unset DISPLAY meanwhile, and monitors left behind would
// turn every later test's single screen into two.
class TestMonitors {
 public:
  explicit TestMonitors(const std::vector<std::pair<std::string, platform::Rect>>& monitors);
  ~TestMonitors();
  TestMonitors(const TestMonitors&) = delete;
  TestMonitors& operator=(const TestMonitors&) = delete;

 private:
  std::string display_;
  std::vector<std::string> names_;
};

// A compositing manager (picom) on the test display for as long as it lives,
// so translucent windows blend with what lies below them.
class Compositor {
 public:
  enum class Settings {
    bare,       // no configuration: no fading, no shadows
    asShipped,  // picom's sample configuration, as users run it: windows fade in and out, cast shadows
  };
  explicit Compositor(Settings settings = Settings::bare);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  // Whether it took the display's compositing selection.
  bool running() const { return running_; }
  // Waits until it paints the screen, the bare root too (only a compositing
  // manager blends a translucent window with what lies below it); whether it does.
  bool paints() const;

 private:
  std::optional<process::ChildProcess> child_;
  bool running_ = false;
};

// Runs a program found on PATH; its exit status, standard output and standard error.
struct ProgramResult {
  int code = -1;
  std::string output;
  std::string errors;
};
ProgramResult runProgram(const std::vector<std::string>& argv);

// Runs xdotool with `arguments`. A leading `mousemove --sync X Y` to where the
// pointer already is loses its --sync: xdotool would wait about 15 s for a
// motion that never comes. A search that lost a window destroyed during its
// walk of the desktop is walked again.
ProgramResult runXdotool(std::vector<std::string> arguments);

std::uint32_t rgbAt(const platform::RgbaImage& image, int x, int y);

}  // namespace marvokel::test
