#include "support/TestDesktop.h"

#include "support/QtApp.h"
#include "support/QtWait.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "platform/XConnection.h"

namespace marvokel::test {

void ensureApplication() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "marvokel-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  finish_pool_jobs_at_program_end();
  QApplication::setQuitOnLastWindowClosed(false);
  (void)app;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
  ensureApplication();
  return run_until(condition, wait);
}

TestWindows::TestWindows(const std::vector<std::string>& specs, Wait wait)
    : host_([&] {
        std::vector<std::string> argv{builtProgram("marvokel-test-windows")};
        argv.insert(argv.end(), specs.begin(), specs.end());
        return argv;
      }()) {
  const auto line = host_.readLine();
  if (!line || !line->starts_with("ready")) throw std::runtime_error("test windows did not come up");
  std::istringstream in(line->substr(5));
  std::uint32_t id = 0;
  while (in >> id) ids_.push_back(id);
  if (wait == Wait::untilMapped) return;
  // Ready for the tests once the window manager lists every one of them as viewable.
  const bool listed = waitUntil([&] {
    const auto windows = platform::listWindows();
    for (std::uint32_t want : ids_) {
      bool found = false;
      for (const auto& w : windows) found = found || (w.id == want && w.viewable);
      if (!found) return false;
    }
    return true;
  });
  if (!listed) throw std::runtime_error("test windows were not listed");
}

void TestWindows::recolour(std::size_t index, std::uint32_t colour) {
  char command[64];
  std::snprintf(command, sizeof command, "colour %zu %06X\n", index, colour);
  host_.write(command);
  const auto answer = host_.readLine();
  if (!answer || *answer != "done") throw std::runtime_error("test windows did not repaint");
}

std::uint32_t checkerColour(std::uint32_t colour, int x, int y) {
  return ((x / 8) + (y / 8)) % 2 == 0 ? colour : 0;
}

namespace {

// The test desktop's own root again: Xvfb's bare black background, no picture published.
// `display -window root` and xsetroot also leave _XSETROOT_ID, a pixmap kept past their
// end for the next setter to free. Left there, a compositor started by a later test on
// this desktop takes that 1x1 bitmap for the root's picture, cannot paint it and never
// repaints where windows went; so it goes as xsetroot sends it: with the resources of
// the client that made it.
void restoreBareRoot(platform::XConnection& x) {
  xcb_connection_t* c = x.raw();
  const std::uint32_t black = x.screen()->black_pixel;
  xcb_change_window_attributes(c, x.root(), XCB_CW_BACK_PIXEL, &black);
  xcb_clear_area(c, 0, x.root(), 0, 0, 0, 0);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) xcb_delete_property(c, x.root(), x.atom(name));
  const auto cookie = xcb_get_property(c, 1, x.root(), x.atom("_XSETROOT_ID"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
  if (xcb_get_property_reply_t* kept = xcb_get_property_reply(c, cookie, nullptr)) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (kept->type == XCB_ATOM_PIXMAP && kept->format == 32 && xcb_get_property_value_length(kept) == 4) {
      const std::uint32_t pixmap = *static_cast<const std::uint32_t*>(xcb_get_property_value(kept));
      const bool ours = (pixmap & ~setup->resource_id_mask) == setup->resource_id_base;
      if (pixmap != XCB_NONE && !ours) xcb_kill_client(c, pixmap);
    }
    free(kept);
  }
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

RootPixmap::RootPixmap(const std::function<std::uint32_t(int, int)>& rgb) {
  platform::XConnection* x = platform::XConnection::shared();
  if (x == nullptr) throw std::runtime_error("no X display");
  xcb_connection_t* c = x->raw();
  const int w = x->screen()->width_in_pixels, h = x->screen()->height_in_pixels;
  pixmap_ = xcb_generate_id(c);
  xcb_create_pixmap(c, x->screen()->root_depth, pixmap_, x->root(), w, h);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap_, 0, nullptr);
  // Rows go up in bands, each request well below the server's size limit; 32-bit BGRX as the test server stores it.
  const int band = 64;
  std::vector<std::uint32_t> data;
  for (int y0 = 0; y0 < h; y0 += band) {
    const int rows = std::min(band, h - y0);
    data.assign(static_cast<std::size_t>(w) * rows, 0);
    for (int y = 0; y < rows; ++y)
      for (int xx = 0; xx < w; ++xx) data[static_cast<std::size_t>(y) * w + xx] = rgb(xx, y0 + y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, w, rows, 0, y0, 0, x->screen()->root_depth,
                  static_cast<std::uint32_t>(data.size() * 4), reinterpret_cast<const std::uint8_t*>(data.data()));
  }
  xcb_free_gc(c, gc);
  // As hsetroot and feh do: the server paints the picture, and its id is published for compositors.
  xcb_change_window_attributes(c, x->root(), XCB_CW_BACK_PIXMAP, &pixmap_);
  xcb_clear_area(c, 0, x->root(), 0, 0, 0, 0);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x->root(), x->atom(name), XCB_ATOM_PIXMAP, 32, 1, &pixmap_);
  }
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

RootPixmap::~RootPixmap() {
  platform::XConnection* x = platform::XConnection::shared();
  restoreBareRoot(*x);
  xcb_free_pixmap(x->raw(), pixmap_);
  free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
}

Wallpaper::Wallpaper(Setter setter, const std::filesystem::path& folder) {
  platform::XConnection* x = platform::XConnection::shared();
  if (x == nullptr) throw std::runtime_error("no X display");
  const std::string size =
      std::to_string(x->screen()->width_in_pixels) + "x" + std::to_string(x->screen()->height_in_pixels);
  const std::filesystem::path picture = folder / "wallpaper.png";
  ProgramResult set;
  switch (setter) {
    case Setter::colour: set = runProgram({"xsetroot", "-solid", "#5f4565"}); break;
    case Setter::rootPicture:
    case Setter::publishedPicture: {
      // Changes across and down, so a picture painted out of place shows.
      const auto made = runProgram({"convert", "-size", size, "-define", "gradient:direction=SouthEast",
                                    "gradient:#5f4565-#2e6f8e", picture.string()});
      if (made.code != 0) throw std::runtime_error("no wallpaper picture: " + made.errors);
      if (setter == Setter::publishedPicture) {
        set = runProgram({"hsetroot", "-fill", picture.string()});
      } else {
        // It sets the picture, then ends with 1 as it has no window to show.
        set = runProgram({"display", "-window", "root", picture.string()});
        set.code = 0;
      }
      break;
    }
  }
  if (set.code != 0) throw std::runtime_error("the wallpaper was not set: " + set.errors);
  // Every way starts at the top-left corner with the same colour: the screen shows it there.
  const auto corner = platform::grabScreen({0, 0, 1, 1}, platform::ExcludedWindows::keep);
  if (!corner || rgbAt(*corner, 0, 0) != kColour) throw std::runtime_error("the wallpaper does not show");
}

Wallpaper::~Wallpaper() { restoreBareRoot(*platform::XConnection::shared()); }

const char* Wallpaper::name(Setter setter) {
  switch (setter) {
    case Setter::colour: return "BareColour";
    case Setter::rootPicture: return "RootPicture";
    case Setter::publishedPicture: return "PublishedRootPixmap";
  }
  return "";
}

ProgramResult runProgram(const std::vector<std::string>& argv) {
  std::vector<std::string> resolved = argv;
  if (resolved[0].find('/') == std::string::npos) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(path, dir, ':')) {
      if (std::filesystem::exists(dir + "/" + argv[0])) {
        resolved[0] = dir + "/" + argv[0];
        break;
      }
    }
  }
  DaemonProcess child(resolved);
  child.closeStdin();
  ProgramResult result;
  while (auto line = child.readLine()) result.output += *line + "\n";
  result.errors = child.stderrText();
  const auto status = child.waitExit();
  result.code = status && status->exited ? status->code : -1;
  return result;
}

ProgramResult runXdotool(std::vector<std::string> arguments) {
  if (arguments.size() >= 4 && arguments[0] == "mousemove" && arguments[1] == "--sync") {
    const std::string at = runProgram({"xdotool", "getmouselocation"}).output;
    if (at.starts_with("x:" + arguments[2] + " y:" + arguments[3] + " ")) arguments.erase(arguments.begin() + 1);
  }
  arguments.insert(arguments.begin(), "xdotool");
  ProgramResult result = runProgram(arguments);
  // A search walks every window on the desktop and gives up on the first one
  // destroyed under it (any program's, a daemon's helper window too): it then
  // answers nothing, as if no window matched. The walk is taken again.
  for (int walks = 1; walks < 10 && arguments[1] == "search" && result.errors.find("BadWindow") != std::string::npos;
       ++walks)
    result = runProgram(arguments);
  return result;
}

TestMonitors::TestMonitors(const std::vector<std::pair<std::string, platform::Rect>>& monitors) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') throw std::runtime_error("test monitors need DISPLAY");
  display_ = display;
  bool first = true;
  for (const auto& [name, r] : monitors) {
    // The first takes over the server's only output, which drops its automatic monitor.
    const std::string geometry = std::to_string(r.width) + "/" + std::to_string(r.width / 4) + "x" +
                                 std::to_string(r.height) + "/" + std::to_string(r.height / 4) + "+" +
                                 std::to_string(r.x) + "+" + std::to_string(r.y);
    const auto result = runProgram({"xrandr", "-display", display_, "--setmonitor", name, geometry, first ? "screen" : "none"});
    if (result.code != 0) throw std::runtime_error("xrandr --setmonitor failed for " + name);
    names_.push_back(name);
    first = false;
  }
}

TestMonitors::~TestMonitors() {
  for (const auto& name : names_) {
    const auto result = runProgram({"xrandr", "-display", display_, "--delmonitor", name});
    if (result.code != 0) std::fprintf(stderr, "xrandr --delmonitor %s failed: %s\n", name.c_str(), result.errors.c_str());
  }
}

std::uint32_t rgbAt(const platform::RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

namespace {

bool compositingManaged() {
  platform::XConnection* x = platform::XConnection::shared();
  if (x == nullptr) return false;
  const xcb_atom_t selection = x->atom("_NET_WM_CM_S0");
  platform::XcbReply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(x->raw(), xcb_get_selection_owner(x->raw(), selection), nullptr));
  return owner && owner->owner != XCB_NONE;
}

}  // namespace

Compositor::Compositor(Settings settings) {
  std::vector<std::string> argv{"/usr/bin/picom", "--backend", "xrender", "--config"};
  if (settings == Settings::bare) {
    argv.insert(argv.end(), {"/dev/null", "--no-fading-openclose"});
  } else {
    argv.push_back(std::string(MARVOKEL_FIXTURES_DIR) + "/desktop/picom.conf");
  }
  auto child = process::ChildProcess::spawn({.argv = std::move(argv), .pipe_stdout = true, .pipe_stderr = true});
  if (child) child_ = std::move(*child);
  running_ = child_.has_value() && waitUntil([] { return compositingManaged(); });
}

bool Compositor::paints() const {
  if (!running_) return false;
  TestWindows probe({"100x100+100+100:Probe:FFFFFF:override"}, TestWindows::Wait::untilMapped);
  if (runProgram({"xprop", "-id", std::to_string(probe.ids()[0]), "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                  "_NET_WM_WINDOW_OPACITY", "0x7fffffff"})
          .code != 0) {
    return false;
  }
  return waitUntil([] {
    const auto shown = platform::grabScreen({100, 100, 1, 1}, platform::ExcludedWindows::keep);
    return shown && rgbAt(*shown, 0, 0) != 0xFFFFFFu;
  });
}

Compositor::~Compositor() {
  if (!child_) return;
  child_->kill(SIGTERM);
  child_->wait();
  waitUntil([] { return !compositingManaged(); });
}

}  // namespace marvokel::test
