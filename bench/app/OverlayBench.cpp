// From the area-capture shortcut to the area overlay on screen, through the
// built marvokel-app and marvokel-daemon: the shortcut (Ctrl+Shift+4, the
// default) is typed through XTEST, as xdotool would, and the time runs until
// the overlay's dimming is on screen (a grab of the root shows a probe
// point of a test window at half its brightness), then Escape closes it and
// the screen is left to settle before the next press.
//
//   overlay_bench [runs] [--no-freeze]     (default: 10 runs, freezeScreen on)
//
// The first press after the app started and the later ("warm") ones are
// reported apart. Needs an X display without a compositing manager (the
// overlay then paints its own picture of the screen); run through
// bench/run-peers or inside /work/shared/tools/user-desktop.
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppBench.h"
#include "app/main/AppProgram.h"
#include "support/KeyGrabber.h"
#include "support/TestDesktop.h"

namespace {

using namespace std::chrono_literals;
using marvokel::bench::Clock;
using marvokel::bench::XProbe;

constexpr int kProbeX = 700, kProbeY = 560;
const std::string kOverlayTitle = "Marvokel capture overlay";

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); }

// The overlay dims with black at 50 %: every channel at half, give or take rounding.
bool dimmed(std::uint32_t now, std::uint32_t before) {
  for (const int shift : {0, 8, 16})
    if (std::abs(channel(now, shift) - channel(before, shift) / 2) > 3) return false;
  return true;
}

// Nothing of a capture left on screen: no full-screen window shown (the
// overlay and the daemon's frozen picture both cover the display) and the
// probe back to what it showed.
bool at_rest(XProbe& probe, std::uint32_t original) {
  if (probe.pixel(kProbeX, kProbeY) != original) return false;
  for (const xcb_window_t window : probe.viewable_top_levels()) {
    const auto rect = probe.rect_of(window);
    if (rect.width >= probe.screen_width() && rect.height >= probe.screen_height()) return false;
  }
  return true;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool freeze = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-freeze")
      freeze = false;
    else
      runs = std::max(2, std::atoi(argv[i]));
  }
  marvokel::test::ensureApplication();
  XProbe probe;
  // A bright window under the probe point, so that the dimming shows.
  marvokel::test::TestWindows scenery({"1400x800+260+140:overlay-bench:f0e0c0"},
                                      marvokel::test::TestWindows::Wait::untilMapped);
  const std::uint32_t original = probe.pixel(kProbeX, kProbeY);

  marvokel::test::AppFolders folders;
  std::filesystem::create_directories(folders.config);
  std::ofstream(folders.config / "config.json")
      << R"({"onboarding": {"completed": true}, "screenshot": {"freezeScreen": )" << (freeze ? "true" : "false")
      << "}}";
  // No MARVOKEL_DAEMON_PATH: the app starts the daemon built beside it.
  marvokel::test::Program app({marvokel::test::app_program()},
                              marvokel::test::environment_with(folders.environment(std::nullopt)));
  {
    marvokel::test::KeyGrabber other;
    const bool held = marvokel::test::wait_until([&] {
      if (!other.grab(XK_4, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) return true;
      other.release_all();
      return false;
    });
    if (!held) {
      std::fprintf(stderr, "overlay_bench: the app never took Ctrl+Shift+4\n%s", app.stop().c_str());
      return 1;
    }
  }
  // The daemon is up (or on its way) once the app has a child.
  marvokel::test::wait_until([&] { return !marvokel::test::children_of(app.pid()).empty(); });

  probe.watch_screen();
  probe.move_pointer(40, 40);  // the guide lines cross there, away from the probe
  std::vector<double> painted_ms, mapped_ms;
  for (int run = 0; run < runs; ++run) {
    if (!marvokel::bench::wait_until(probe, [&] { return at_rest(probe, original); }, 15s)) {
      std::fprintf(stderr, "overlay_bench: the screen did not settle after run %d\n", run);
      break;
    }
    std::optional<Clock::time_point> mapped;
    const auto pressed = Clock::now();
    probe.type_chord({XK_Control_L, XK_Shift_L, XK_4});
    const auto painted = marvokel::bench::wait_until(
        probe,
        [&] {
          if (!mapped)
            for (const xcb_window_t window : probe.viewable_top_levels())
              if (probe.title_of(window) == kOverlayTitle) mapped = Clock::now();
          return dimmed(probe.pixel(kProbeX, kProbeY), original);
        },
        15s);
    if (!painted) {
      std::fprintf(stderr, "overlay_bench: no overlay on screen after run %d's shortcut\n%s", run,
                   app.stop().c_str());
      return 1;
    }
    painted_ms.push_back(ms_between(pressed, *painted));
    mapped_ms.push_back(ms_between(pressed, mapped.value_or(*painted)));
    probe.type_chord({XK_Escape});
  }
  marvokel::bench::wait_until(probe, [&] { return at_rest(probe, original); }, 15s);
  const std::string log = app.stop();

  const auto painted = marvokel::bench::figures_of(painted_ms);
  const auto mapped = marvokel::bench::figures_of(mapped_ms);
  std::printf("| overlay, freezeScreen %s (%d presses) | first ms | warm median ms | warm max ms | load |\n",
              freeze ? "on" : "off", painted.runs);
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::printf("| key to overlay window mapped | %.1f | %.1f | %.1f | %s |\n", mapped.first, mapped.median_warm,
              mapped.max_warm, marvokel::bench::load_average().c_str());
  std::printf("| key to overlay painted (target <= 250) | %.1f | %.1f | %.1f | %s |\n", painted.first,
              painted.median_warm, painted.max_warm, marvokel::bench::load_average().c_str());
  if (log.find("[overlay]") != std::string::npos || log.find("[freeze]") != std::string::npos)
    std::fprintf(stderr, "overlay_bench: the app reported trouble:\n%s", log.c_str());
  return 0;
}
