// From the area-capture shortcut to the area overlay on screen, through the
// built marvokel-app and marvokel-daemon: the shortcut (Ctrl+Shift+4, the
// default) is typed through XTEST, as xdotool would, and the time runs until
// the overlay's dimming is on screen (a grab of the root shows a probe
// point of a test window at half its brightness), then Escape closes it and
// the screen is left to settle before the next press.
//
//   overlay_bench [runs] [--no-freeze] [--idle SECONDS]     (default: 10 runs, freezeScreen on)
//
// --idle leaves the app alone that long before each press, as a user who
// comes back to it does: long enough and the app and the daemon have let go
// of what they keep for the next capture.
//
// MARVOKEL_BENCH_APP names another marvokel-app to run (with its daemon
// beside it), e.g. a copy kept from before a change, for before/after runs.
//
// The first press after the app started and the later ("warm") ones are
// reported apart, and each press is split where it can be seen from outside:
// the daemon's frozen picture on screen, the overlay window mapped, the
// overlay painted; the daemon's own timing lines say how long its grab and
// its cover took. Needs an X display without a compositing manager (the
// overlay then paints its own picture of the screen); run through
// bench/run-peers or inside /work/shared/tools/user-desktop.
//
// The peer, when flameshot is installed, runs in the same process over the
// same scenery: its tray program is started, and each press is the exec of
// `flameshot gui` (what a shortcut bound to it runs) until its darkened
// picture is on screen, then Escape.
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "AppBench.h"
#include "app/main/AppProgram.h"
#include "common/process/FindProgram.h"
#include "support/KeyGrabber.h"
#include "support/TestDesktop.h"

namespace {

using namespace std::chrono_literals;
using marvokel::bench::Clock;
using marvokel::bench::XProbe;

// The scenery window: bright, away from the pointer's corner, where the
// overlay's guide lines cross.
constexpr std::uint32_t kSceneryColour = 0xf0e0c0;
constexpr int kSceneryX = 260, kSceneryY = 140, kSceneryWidth = 1400, kSceneryHeight = 800;
const std::string kOverlayTitle = "Marvokel capture overlay";

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); }

// Bright enough that half of it cannot pass for it: every channel well above
// what the dimming leaves of full white.
bool bright(std::uint32_t rgb) {
  for (const int shift : {0, 8, 16})
    if (channel(rgb, shift) < 0xa0) return false;
  return true;
}

// The overlay dims with black at 50 %: every channel at half, give or take rounding.
bool dimmed(std::uint32_t now, std::uint32_t before) {
  for (const int shift : {0, 8, 16})
    if (std::abs(channel(now, shift) - channel(before, shift) / 2) > 3) return false;
  return true;
}

struct ProbePoint {
  int x = 0, y = 0;
  std::uint32_t original = 0;
};

// Points spread over the scenery window where it shows its bright colour
// (the test window paints a checkerboard of it and black): one near each
// of a few places, looked for within a checker square or two.
std::vector<ProbePoint> bright_points(XProbe& probe) {
  std::vector<ProbePoint> points;
  const std::pair<int, int> places[] = {{700, 560}, {1300, 300}, {450, 820}, {1500, 800}};
  for (const auto& [px, py] : places) {
    std::optional<ProbePoint> found;
    for (int dy = 0; dy < 16 && !found; dy += 4)
      for (int dx = 0; dx < 16 && !found; dx += 4)
        if (const std::uint32_t rgb = probe.pixel(px + dx, py + dy); bright(rgb)) found = {px + dx, py + dy, rgb};
    if (found) points.push_back(*found);
  }
  return points;
}

bool all_dimmed(XProbe& probe, const std::vector<ProbePoint>& points) {
  for (const ProbePoint& p : points)
    if (!dimmed(probe.pixel(p.x, p.y), p.original)) return false;
  return true;
}

// Nothing of a capture left on screen: no full-screen window shown (the
// overlay and the daemon's frozen picture both cover the display) and the
// probes back to what they showed.
bool at_rest(XProbe& probe, const std::vector<ProbePoint>& points) {
  for (const ProbePoint& p : points)
    if (probe.pixel(p.x, p.y) != p.original) return false;
  for (const xcb_window_t window : probe.viewable_top_levels()) {
    const auto rect = probe.rect_of(window);
    if (rect.width >= probe.screen_width() && rect.height >= probe.screen_height()) return false;
  }
  return true;
}

std::string fmt_hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", rgb);
  return text;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A full-screen window of the daemon's on screen: its frozen picture.
bool cover_shown(XProbe& probe, pid_t daemon) {
  for (const xcb_window_t window : probe.viewable_top_levels()) {
    if (probe.pid_of(window) != static_cast<std::uint32_t>(daemon)) continue;
    const auto rect = probe.rect_of(window);
    if (rect.width >= probe.screen_width() && rect.height >= probe.screen_height()) return true;
  }
  return false;
}

// One press, split at what the probe saw.
struct Press {
  double cover = -1, mapped = -1, painted = -1;
};

// The daemon's "[freeze-timing]" lines, in milliseconds: grab and cover per freeze.
std::vector<std::pair<double, double>> freeze_timings(const std::string& log) {
  std::vector<std::pair<double, double>> out;
  const std::regex line(R"(\[freeze-timing\] capture=([0-9.e+-]+)s present=([0-9.e+-]+)s)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    out.emplace_back(std::stod((*it)[1]) * 1000, std::stod((*it)[2]) * 1000);
  return out;
}

// flameshot darkens its picture of the screen to about a quarter: every
// channel well below the bright original, and not black.
bool darkened(std::uint32_t now, std::uint32_t before) {
  for (const int shift : {0, 8, 16}) {
    const int was = channel(before, shift), is = channel(now, shift);
    if (is * 10 > was * 6 || is * 10 < was) return false;
  }
  return true;
}

bool all_darkened(XProbe& probe, const std::vector<ProbePoint>& points) {
  for (const ProbePoint& p : points)
    if (!darkened(probe.pixel(p.x, p.y), p.original)) return false;
  return true;
}

// Whether a program holds `name` on the session bus.
bool bus_name_owned(const std::string& name) {
  const auto result = marvokel::test::runProgram(
      {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
       "org.freedesktop.DBus.NameHasOwner", "string:" + name});
  return result.code == 0 && result.output.find("boolean true") != std::string::npos;
}

// flameshot's presses in milliseconds, exec of `flameshot gui` to its
// darkened picture on screen; none when it is not installed or failed.
std::optional<std::vector<double>> flameshot_presses(XProbe& probe, const std::vector<ProbePoint>& points, int runs) {
  const auto flameshot = marvokel::process::find_program("flameshot");
  if (!flameshot) {
    std::printf("\nflameshot is not installed: no peer run (apt-get install flameshot)\n");
    return std::nullopt;
  }
  marvokel::test::AppFolders folders;
  const auto settings = folders.home / ".config" / "flameshot";
  std::filesystem::create_directories(settings);
  // As a user who has dismissed its first-run texts: no help text over the
  // picture, no start-up message, no notifications, no tray icon to wait for.
  std::ofstream(settings / "flameshot.ini") << "[General]\nshowHelp=false\nshowStartupLaunchMessage=false\n"
                                               "showDesktopNotification=false\ndisabledTrayIcon=true\n";
  const auto environment = marvokel::test::environment_with(
      {{"HOME", folders.home.string()}, {"XDG_CONFIG_HOME", (folders.home / ".config").string()}});
  marvokel::test::Program tray({flameshot->string()}, environment);
  if (!marvokel::test::wait_until([] { return bus_name_owned("org.flameshot.Flameshot"); }, 15s)) {
    std::fprintf(stderr, "overlay_bench: flameshot never came up on the session bus\n%s", tray.stop().c_str());
    return std::nullopt;
  }
  std::vector<double> painted_ms;
  for (int run = 0; run < runs; ++run) {
    if (!marvokel::bench::wait_until(probe, [&] { return at_rest(probe, points); }, 15s)) {
      std::fprintf(stderr, "overlay_bench: the screen did not settle after flameshot's run %d\n", run);
      break;
    }
    const auto started = Clock::now();
    marvokel::test::Program gui({flameshot->string(), "gui"}, environment);
    const auto painted = marvokel::bench::wait_until(probe, [&] { return all_darkened(probe, points); }, 15s);
    if (!painted) {
      std::fprintf(stderr, "overlay_bench: no flameshot picture on screen after run %d\n%s", run, gui.stop().c_str());
      break;
    }
    painted_ms.push_back(ms_between(started, *painted));
    probe.type_chord({XK_Escape});
    gui.wait_exit(15s);
  }
  marvokel::bench::wait_until(probe, [&] { return at_rest(probe, points); }, 15s);
  tray.stop();
  if (painted_ms.size() < 2) return std::nullopt;
  return painted_ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool freeze = true;
  std::chrono::seconds idle{0};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-freeze")
      freeze = false;
    else if (arg == "--idle" && i + 1 < argc)
      idle = std::chrono::seconds(std::max(0, std::atoi(argv[++i])));
    else
      runs = std::max(2, std::atoi(argv[i]));
  }
  marvokel::test::ensureApplication();
  XProbe probe;
  // A bright window under the probe point, so that the dimming shows.
  const std::string spec = std::to_string(kSceneryWidth) + "x" + std::to_string(kSceneryHeight) + "+" +
                           std::to_string(kSceneryX) + "+" + std::to_string(kSceneryY) + ":overlay-bench:" +
                           fmt_hex(kSceneryColour);
  marvokel::test::TestWindows scenery({spec}, marvokel::test::TestWindows::Wait::untilMapped);
  // Mapped is not yet painted: the probes are taken once the window shows its colour.
  probe.watch_screen();
  std::vector<ProbePoint> points;
  marvokel::bench::wait_until(
      probe,
      [&] {
        points = bright_points(probe);
        return points.size() == 4;
      },
      15s);
  if (points.size() != 4) {
    std::fprintf(stderr, "overlay_bench: the scenery window never showed its colour at the probe points\n");
    return 1;
  }

  marvokel::test::AppFolders folders;
  std::filesystem::create_directories(folders.config);
  std::ofstream(folders.config / "config.json")
      << R"({"onboarding": {"completed": true}, "screenshot": {"freezeScreen": )" << (freeze ? "true" : "false")
      << "}}";
  // No MARVOKEL_DAEMON_PATH: the app starts the daemon built beside it,
  // which writes a timing line for each freeze.
  auto environment = folders.environment(std::nullopt);
  environment["MARVOKEL_CAPTURE_TIMING"] = "";
  const char* other_app = std::getenv("MARVOKEL_BENCH_APP");
  const std::string program = other_app && *other_app ? other_app : marvokel::test::app_program();
  marvokel::test::Program app({program}, marvokel::test::environment_with(environment));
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
  const auto children = marvokel::test::children_of(app.pid());
  const pid_t daemon = children.empty() ? 0 : children.front().first;

  probe.move_pointer(40, 40);  // the guide lines cross there, away from the probe
  std::vector<double> painted_ms, mapped_ms;
  std::vector<Press> presses;
  for (int run = 0; run < runs; ++run) {
    if (!marvokel::bench::wait_until(probe, [&] { return at_rest(probe, points); }, 15s)) {
      std::fprintf(stderr, "overlay_bench: the screen did not settle after run %d\n", run);
      break;
    }
    if (idle.count() > 0) {
      const auto until = Clock::now() + idle;
      marvokel::bench::wait_until(probe, [&] { return Clock::now() >= until; }, idle + 1s);
    }
    std::optional<Clock::time_point> mapped, cover;
    const auto pressed = Clock::now();
    probe.type_chord({XK_Control_L, XK_Shift_L, XK_4});
    const auto painted = marvokel::bench::wait_until(
        probe,
        [&] {
          if (!mapped)
            for (const xcb_window_t window : probe.viewable_top_levels())
              if (probe.title_of(window) == kOverlayTitle) mapped = Clock::now();
          if (freeze && !cover && daemon && cover_shown(probe, daemon)) cover = Clock::now();
          return all_dimmed(probe, points);
        },
        15s);
    if (!painted) {
      std::fprintf(stderr, "overlay_bench: no overlay on screen after run %d's shortcut\n%s", run,
                   app.stop().c_str());
      return 1;
    }
    painted_ms.push_back(ms_between(pressed, *painted));
    mapped_ms.push_back(ms_between(pressed, mapped.value_or(*painted)));
    presses.push_back({cover ? ms_between(pressed, *cover) : -1, mapped_ms.back(), painted_ms.back()});
    probe.type_chord({XK_Escape});
  }
  marvokel::bench::wait_until(probe, [&] { return at_rest(probe, points); }, 15s);
  const std::string log = app.stop();

  const auto painted = marvokel::bench::figures_of(painted_ms);
  const auto mapped = marvokel::bench::figures_of(mapped_ms);
  std::printf("| overlay, freezeScreen %s (%d presses, %lds idle before each) | first ms | warm median ms | warm max ms |"
              " load |\n",
              freeze ? "on" : "off", painted.runs, static_cast<long>(idle.count()));
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::printf("| key to overlay window mapped | %.1f | %.1f | %.1f | %s |\n", mapped.first, mapped.median_warm,
              mapped.max_warm, marvokel::bench::load_average().c_str());
  std::printf("| key to overlay painted (target <= 250) | %.1f | %.1f | %.1f | %s |\n", painted.first,
              painted.median_warm, painted.max_warm, marvokel::bench::load_average().c_str());
  // Where each press's time went; -1: not seen (a window the probe missed
  // between two looks, or no freeze).
  const auto timings = freeze_timings(log);
  std::printf("\n| press | cover on screen ms | overlay mapped ms | painted ms | daemon grab ms | daemon cover ms |\n");
  std::printf("| --- | --- | --- | --- | --- | --- |\n");
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const bool timed = freeze && i < timings.size();
    std::printf("| %zu | %.1f | %.1f | %.1f | %.1f | %.1f |\n", i + 1, presses[i].cover, presses[i].mapped,
                presses[i].painted, timed ? timings[i].first : -1.0, timed ? timings[i].second : -1.0);
  }
  if (log.find("[overlay]") != std::string::npos || log.find("[freeze]") != std::string::npos)
    std::fprintf(stderr, "overlay_bench: the app reported trouble:\n%s", log.c_str());

  if (const auto peer_ms = flameshot_presses(probe, points, runs)) {
    const auto peer = marvokel::bench::figures_of(*peer_ms);
    std::printf("\n| overlay on screen (%d presses each) | first ms | warm median ms | warm max ms | load |\n",
                peer.runs);
    std::printf("| --- | --- | --- | --- | --- |\n");
    std::printf("| ours, key to overlay painted | %.1f | %.1f | %.1f | |\n", painted.first, painted.median_warm,
                painted.max_warm);
    std::printf("| flameshot, exec of flameshot gui to picture painted | %.1f | %.1f | %.1f | %s |\n", peer.first,
                peer.median_warm, peer.max_warm, marvokel::bench::load_average().c_str());
    std::printf("| ours / flameshot | %.2f | %.2f | %.2f | |\n", painted.first / peer.first,
                painted.median_warm / peer.median_warm, painted.max_warm / peer.max_warm);
  }
  return 0;
}
