#include "BenchDesktop.h"

#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "app/main/AppProgram.h"
#include "support/TestDesktop.h"

namespace marvokel::bench {
namespace {

using namespace std::chrono_literals;

// How many windows a window-list property of the root names, on this
// process's $DISPLAY (-1 without the property).
int rootWindowList(const char* name) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  int count = -1;
  if (!xcb_connection_has_error(c)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (atom) {
      auto* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
      if (reply && reply->type != XCB_NONE) count = xcb_get_property_value_length(reply) / 4;
      free(reply);
      free(atom);
    }
  }
  xcb_disconnect(c);
  return count;
}

int listedWindows() { return rootWindowList("_NET_CLIENT_LIST"); }

// Waits without a toolkit application: one made here would hold a connection
// to this desktop's X server, and the toolkit ends the process when that
// server goes with the desktop (the next desktop never came up).
template <typename Condition>
bool waitFor(Condition condition) {
  return test::wait_until(condition, 30s);
}

}  // namespace

BenchDesktop::BenchDesktop(int width, int height, bool sound) : display_(width, height) {
  ::setenv("DISPLAY", display_.name().c_str(), 1);
  if (sound) {
    const std::string socket = (soundFolder_ / "pulse.sock").string();
    process::SpawnOptions options;
    options.argv = {test::find_on_path("pulseaudio"), "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--log-target=stderr", "--log-level=error",
                    "-L", "module-null-sink sink_name=bench_null",
                    "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"};
    options.null_stdin = true;
    auto server = process::ChildProcess::spawn(options);
    if (!server) throw std::runtime_error("cannot start pulseaudio: " + server.error());
    sound_.emplace(std::move(*server));
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    if (!waitFor([] { return test::runProgram({"pactl", "info"}).code == 0; }))
      throw std::runtime_error("the sound server did not come up");
  }
  display_.start({"openbox", "--sm-disable"});
  // Windows mapped while the window manager is still starting can stay
  // unmanaged, and then never appear in its window list.
  if (!waitFor([] { return rootWindowList("_NET_SUPPORTING_WM_CHECK") > 0; })) return;
  display_.start({"xsetroot", "-solid", "#2d4e6b"});
  const std::string text = std::filesystem::exists("/usr/share/common-licenses/GPL-3")
                               ? "/usr/share/common-licenses/GPL-3"
                               : "/etc/services";
  // xterm's default font is 6 x 13 pixels a character.
  const int columns = std::max(20, width / 2 / 6 - 4), lines = std::max(10, height / 13 - 4);
  for (int i = 0; i < 2; ++i) {
    display_.start({"xterm", "-geometry",
                    std::to_string(columns) + "x" + std::to_string(lines) + "+" + std::to_string(i * width / 2) + "+0",
                    "-e", "sh", "-c", "cat " + text + "; exec sleep 100000"});
  }
  // The video window comes last, so that the window manager puts it on top.
  if (!waitFor([] { return listedWindows() >= 2; })) return;
  const std::string video = "testsrc2=size=" + std::to_string(width / 2 & ~1) + "x" + std::to_string(height / 2 & ~1) +
                            ":rate=60";
  std::vector<std::string> player{"ffplay", "-loglevel", "quiet", "-left", std::to_string(width / 4), "-top",
                                  std::to_string(height / 4), "-f", "lavfi"};
  if (sound) {
    player.push_back(video + "[out0];sine=frequency=440:sample_rate=48000[out1]");
  } else {
    player.insert(player.end(), {video, "-an"});
  }
  display_.start(player);
  ready_ = waitFor([] { return listedWindows() >= 3; });
}

PointerTour::PointerTour()
    : thread_([this] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
          xcb_disconnect(c);
          return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const double w = screen->width_in_pixels, h = screen->height_in_pixels;
        auto next = std::chrono::steady_clock::now();
        for (int tick = 0; !stop_.load(); ++tick) {
          // Four seconds around an ellipse, then one still.
          const int phase = tick % 300;
          if (phase < 240) {
            const double a = 2 * M_PI * phase / 240.0;
            xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, static_cast<std::int16_t>(w / 2 + w / 3 * std::cos(a)),
                             static_cast<std::int16_t>(h / 2 + h / 3 * std::sin(a)));
            xcb_flush(c);
          }
          next += std::chrono::microseconds(1'000'000 / 60);
          std::this_thread::sleep_until(next);  // the pace of a hand, not a wait for anything
        }
        xcb_disconnect(c);
      }) {}

PointerTour::~PointerTour() {
  stop_ = true;
  thread_.join();
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace marvokel::bench
