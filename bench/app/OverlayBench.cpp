// From the area-capture shortcut to the area overlay on screen, through the
// built marvokel-app and marvokel-daemon, on a desktop as users have one: a
// page of text as the wallpaper, set as desktops set it (the root's picture,
// published as _XROOTPMAP_ID, through hsetroot as feh and nitrogen do), client
// windows of text over it (two terminals, two GTK windows, chromium when it is
// installed) and a bright test window on top. The shortcut (Ctrl+Shift+4, the
// default) is typed through XTEST, as xdotool would, and the time runs until
// the overlay's dimming is on screen (the root's pixels read back show probe
// points of the bright window at half their brightness), then Escape closes
// it and the screen is left to settle before the next press.
//
//   overlay_bench [runs] [--no-freeze] [--bare] [--idle SECONDS]
//     (default: 10 runs, freezeScreen on, the full desktop; --bare: the
//     bright window alone on the bare root)
//
// --idle leaves the app alone that long before each press, as a user who
// comes back to it does: long enough and the app and the daemon have let go
// of what they keep for the next capture.
//
// MARVOKEL_BENCH_APP names another marvokel-app to run (with its daemon
// beside it), e.g. a copy kept from before a change, for before/after runs.
//
// A warm-up press of ours (from an app started for it and stopped after
// it) and one of the peer's come first and are not counted: the desktop
// just set up slows the first presses of any program. The first press of
// the measured app and the later ("warm") ones are reported apart, and each
// press is split where it can be seen from outside: the daemon's frozen
// picture on screen, the overlay window mapped, the overlay painted; the
// daemon's own timing lines say how long its grab and its cover took.
// Needs an X display without a compositing manager (the overlay then paints
// its own picture of the screen), and one of its own: the full desktop
// replaces its wallpaper. Run through bench/run-peers or inside
// /work/shared/tools/user-desktop.
//
// The peer, when flameshot is installed, runs in the same process over the
// same scenery, its presses interleaved with ours: its tray program is
// started beside our app, and each of its presses is the exec of
// `flameshot gui` (what a shortcut bound to it runs) until its darkened
// picture is on screen, then Escape.
#include <X11/keysym.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "AppBench.h"
#include "app/main/AppProgram.h"
#include "common/process/ChildProcess.h"
#include "common/process/FindProgram.h"
#include "support/KeyGrabber.h"
#include "support/TestDesktop.h"

namespace {

using namespace std::chrono_literals;
using marvokel::bench::Clock;
using marvokel::bench::XProbe;

// The scenery window: bright, away from the pointer's corner, where the
// overlay's guide lines cross. On the full desktop a smaller one, so that
// the client windows around it show.
constexpr std::uint32_t kSceneryColour = 0xf0e0c0;
struct Scenery {
  int x = 0, y = 0, width = 0, height = 0;
};
constexpr Scenery kBareScenery{260, 140, 1400, 800};
constexpr Scenery kDesktopScenery{620, 330, 760, 440};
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
std::vector<ProbePoint> bright_points(XProbe& probe, const Scenery& scenery) {
  std::vector<ProbePoint> points;
  // Fractions of the window's width and height, away from its edges.
  const std::pair<double, double> places[] = {{0.31, 0.52}, {0.74, 0.2}, {0.14, 0.85}, {0.88, 0.82}};
  for (const auto& [fx, fy] : places) {
    const int px = scenery.x + static_cast<int>(fx * scenery.width);
    const int py = scenery.y + static_cast<int>(fy * scenery.height);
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
  for (const auto& window : probe.shown_top_levels())
    if (window.rect.width >= probe.screen_width() && window.rect.height >= probe.screen_height()) return false;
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

// A full-screen window of the daemon's among those shown: its frozen picture.
bool cover_shown(const XProbe& probe, const std::vector<XProbe::TopLevel>& shown, pid_t daemon) {
  for (const auto& window : shown)
    if (window.pid == static_cast<std::uint32_t>(daemon) && window.rect.width >= probe.screen_width() &&
        window.rect.height >= probe.screen_height())
      return true;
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

// flameshot's tray program, started beside our app; each press is the exec
// of `flameshot gui` until its darkened picture is on screen, then Escape.
class Flameshot {
 public:
  // None when it is not installed or never came up.
  static std::unique_ptr<Flameshot> start() {
    const auto program = marvokel::process::find_program("flameshot");
    if (!program) {
      std::printf("\nflameshot is not installed: no peer run (apt-get install flameshot)\n");
      return nullptr;
    }
    auto peer = std::unique_ptr<Flameshot>(new Flameshot(*program));
    if (!marvokel::test::wait_until([] { return bus_name_owned("org.flameshot.Flameshot"); }, 15s)) {
      std::fprintf(stderr, "overlay_bench: flameshot never came up on the session bus\n%s", peer->tray_.stop().c_str());
      return nullptr;
    }
    return peer;
  }

  // Milliseconds from the exec to the picture on screen; none when it never came.
  std::optional<double> press(XProbe& probe, const std::vector<ProbePoint>& points) {
    const auto started = Clock::now();
    marvokel::test::Program gui({program_.string(), "gui"}, environment_);
    const auto painted = marvokel::bench::wait_until(probe, [&] { return all_darkened(probe, points); }, 15s);
    if (!painted) {
      std::fprintf(stderr, "overlay_bench: no flameshot picture on screen\n%s", gui.stop().c_str());
      return std::nullopt;
    }
    probe.type_chord({XK_Escape});
    gui.wait_exit(15s);
    return ms_between(started, *painted);
  }

 private:
  explicit Flameshot(std::filesystem::path program)
      : program_(std::move(program)), environment_(settings(folders_)), tray_({program_.string()}, environment_) {}

  // As a user who has dismissed its first-run texts: no help text over the
  // picture, no start-up message, no notifications, no tray icon to wait for.
  static std::vector<std::string> settings(const marvokel::test::AppFolders& folders) {
    const auto folder = folders.home / ".config" / "flameshot";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "flameshot.ini") << "[General]\nshowHelp=false\nshowStartupLaunchMessage=false\n"
                                               "showDesktopNotification=false\ndisabledTrayIcon=true\n";
    // Its one-instance lock lives in the temporary folder: in the machine's
    // own, a flameshot of any other desktop on the machine holds it, and this
    // one would exit at once.
    const auto temporary = folders.home / "tmp";
    std::filesystem::create_directories(temporary);
    return marvokel::test::environment_with({{"HOME", folders.home.string()},
                                             {"XDG_CONFIG_HOME", (folders.home / ".config").string()},
                                             {"TMPDIR", temporary.string()}});
  }

  std::filesystem::path program_;
  marvokel::test::AppFolders folders_;
  std::vector<std::string> environment_;
  marvokel::test::Program tray_;
};

// The programs of the full desktop, gone with it (and the wallpaper with them).
class FullDesktop {
 public:
  FullDesktop(XProbe& probe, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = std::filesystem::exists("/usr/share/common-licenses/GPL-3")
                                           ? "/usr/share/common-licenses/GPL-3"
                                           : "/etc/services";
    std::vector<QString> lines;
    {
      std::ifstream in(text);
      for (std::string line; std::getline(in, line);) lines.push_back(QString::fromStdString(line));
    }
    // The wallpaper: a page of text, two columns of it, black on white.
    const int width = probe.screen_width(), height = probe.screen_height();
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      QFont font("DejaVu Sans");
      font.setPixelSize(14);
      painter.setFont(font);
      painter.setPen(Qt::black);
      const int line_height = 18, per_column = (height - 40) / line_height;
      for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(2 * per_column); ++i) {
        const int column = static_cast<int>(i) / per_column, row = static_cast<int>(i) % per_column;
        painter.drawText(30 + column * width / 2, 30 + row * line_height, lines[i]);
      }
    }
    const auto picture = folder / "page.png";
    page.save(QString::fromStdString(picture.string()));
    const auto set = marvokel::test::runProgram({"hsetroot", "-fill", picture.string()});
    if (set.code != 0) {
      std::fprintf(stderr, "overlay_bench: hsetroot failed (apt-get install hsetroot): %s\n", set.errors.c_str());
      return;
    }
    wallpaper_set_ = true;
    const std::string show_text = "cat '" + text.string() + "'; exec sleep 100000";
    start({"xterm", "-geometry", "100x40+0+0", "-e", "sh", "-c", show_text});
    start({"xterm", "-geometry", "90x30+1300+620", "-e", "sh", "-c", show_text});
    start({"zenity", "--text-info", "--title=Licence", "--width=640", "--height=520", "--filename=" + text.string()});
    start({"mousepad", "--disable-server", text.string()});
    if (marvokel::process::find_program("chromium")) {
      std::ofstream(folder / "page.html") << "<html><body><h1>Licence</h1><pre>" << std::ifstream(text).rdbuf()
                                          << "</pre></body></html>";
      start({"chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
             "--user-data-dir=" + (folder / "chromium").string(), "--window-position=1180,40", "--window-size=720,560",
             "--app=file://" + (folder / "page.html").string()});
    }
    // Each program's window in the window manager's list, and then some
    // quiet: a browser paints a while after it maps.
    const std::size_t wanted = programs_.size();
    ready_ = marvokel::test::wait_until([&] { return probe.managed_windows() >= wanted; }, 60s);
    if (ready_) settle(probe);
  }
  ~FullDesktop() {
    for (auto& program : programs_) program.kill_group(SIGKILL);
    if (wallpaper_set_) (void)marvokel::test::runProgram({"hsetroot", "-solid", "#000000"});
  }
  FullDesktop(const FullDesktop&) = delete;
  FullDesktop& operator=(const FullDesktop&) = delete;

  bool ready() const { return ready_; }
  std::size_t windows() const { return programs_.size(); }

 private:
  void start(std::vector<std::string> argv) {
    const auto found = marvokel::process::find_program(argv.front());
    if (!found) {
      std::fprintf(stderr, "overlay_bench: %s is not installed: the desktop goes without it\n", argv.front().c_str());
      return;
    }
    argv.front() = found->string();
    // Their chatter on standard error is not the bench's.
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>/dev/null", "sh"});
    marvokel::process::SpawnOptions options;
    options.argv = std::move(argv);
    options.null_stdin = true;
    options.own_process_group = true;
    auto child = marvokel::process::ChildProcess::spawn(options);
    if (child) programs_.push_back(std::move(*child));
  }

  // Until no pixel of the screen has changed for half a second (at most 20 s).
  static void settle(XProbe& probe) {
    probe.watch_screen();
    const auto deadline = Clock::now() + 20s;
    auto quiet_since = Clock::now();
    while (Clock::now() < deadline && Clock::now() - quiet_since < 500ms)
      if (probe.wait_for_change(100ms)) quiet_since = Clock::now();
  }

  std::vector<marvokel::process::ChildProcess> programs_;
  bool ready_ = false;
  bool wallpaper_set_ = false;
};

// One press of our shortcut until the dimming is on screen; none when it never came.
std::optional<Press> our_press(XProbe& probe, const std::vector<ProbePoint>& points, bool freeze, pid_t daemon) {
  std::optional<Clock::time_point> mapped, cover;
  const auto pressed = Clock::now();
  probe.type_chord({XK_Control_L, XK_Shift_L, XK_4});
  const auto painted = marvokel::bench::wait_until(
      probe,
      [&] {
        if (all_dimmed(probe, points)) return true;
        if (mapped && (cover || !freeze || !daemon)) return false;
        const auto shown = probe.shown_top_levels();
        const auto now = Clock::now();
        if (!mapped && std::ranges::any_of(shown, [](const auto& w) { return w.title == kOverlayTitle; })) mapped = now;
        if (freeze && !cover && daemon && cover_shown(probe, shown, daemon)) cover = now;
        return false;
      },
      15s);
  if (!painted) return std::nullopt;
  probe.type_chord({XK_Escape});
  return Press{cover ? ms_between(pressed, *cover) : -1, ms_between(pressed, mapped.value_or(*painted)),
               ms_between(pressed, *painted)};
}

// Our app (with the daemon it starts) once it holds the shortcut; the
// daemon's pid is 0 when none was seen.
struct OurApp {
  std::unique_ptr<marvokel::test::Program> program;
  pid_t daemon = 0;
};

std::optional<OurApp> start_ours(const std::string& program, const std::vector<std::string>& environment) {
  marvokel::test::KeyGrabber other;
  // An app started before this one holds the shortcut until it has gone.
  const bool free = marvokel::test::wait_until([&] {
    if (!other.grab(XK_4, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) return false;
    other.release_all();
    return true;
  });
  if (!free) {
    std::fprintf(stderr, "overlay_bench: Ctrl+Shift+4 is held by another program\n");
    return std::nullopt;
  }
  OurApp app{std::make_unique<marvokel::test::Program>(std::vector<std::string>{program}, environment)};
  const bool held = marvokel::test::wait_until([&] {
    if (!other.grab(XK_4, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) return true;
    other.release_all();
    return false;
  });
  if (!held) {
    std::fprintf(stderr, "overlay_bench: the app never took Ctrl+Shift+4\n%s", app.program->stop().c_str());
    return std::nullopt;
  }
  // The daemon is up (or on its way) once the app has a child.
  marvokel::test::wait_until([&] { return !marvokel::test::children_of(app.program->pid()).empty(); });
  const auto children = marvokel::test::children_of(app.program->pid());
  app.daemon = children.empty() ? 0 : children.front().first;
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool freeze = true, bare = false;
  std::chrono::seconds idle{0};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-freeze")
      freeze = false;
    else if (arg == "--bare")
      bare = true;
    else if (arg == "--idle" && i + 1 < argc)
      idle = std::chrono::seconds(std::max(0, std::atoi(argv[++i])));
    else
      runs = std::max(2, std::atoi(argv[i]));
  }
  marvokel::test::ensureApplication();
  XProbe probe;
  marvokel::test::AppFolders scratch;
  std::optional<FullDesktop> desktop;
  if (!bare) {
    desktop.emplace(probe, scratch.tree / "desktop");
    if (!desktop->ready()) {
      std::fprintf(stderr, "overlay_bench: the desktop's windows never all came up\n");
      return 1;
    }
  }
  // A bright window under the probe points, so that the dimming shows; the
  // last one mapped, on top of the others.
  const Scenery scenery = bare ? kBareScenery : kDesktopScenery;
  const std::string spec = std::to_string(scenery.width) + "x" + std::to_string(scenery.height) + "+" +
                           std::to_string(scenery.x) + "+" + std::to_string(scenery.y) + ":overlay-bench:" +
                           fmt_hex(kSceneryColour);
  marvokel::test::TestWindows bright_window({spec}, marvokel::test::TestWindows::Wait::untilMapped);
  // Mapped is not yet painted: the probes are taken once the window shows its colour.
  probe.watch_screen();
  std::vector<ProbePoint> points;
  marvokel::bench::wait_until(
      probe,
      [&] {
        points = bright_points(probe, scenery);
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
  const auto environment_of_ours = marvokel::test::environment_with(environment);
  probe.move_pointer(40, 40);  // the guide lines cross there, away from the probe
  const auto settled = [&] { return marvokel::bench::wait_until(probe, [&] { return at_rest(probe, points); }, 15s); };

  // The first presses on a desktop just up are slower whatever program makes
  // them (its windows are still settling), which would count against
  // whichever program goes first. So one press of ours and one of the peer's
  // come first, not counted. Ours is from an app started for it alone and
  // stopped after it: the measured app starts fresh, and its first press is
  // still a fresh app's first. flameshot's is an exec of `flameshot gui`
  // on the tray measured below: a second tray started after a first one
  // never took the session bus name here.
  std::optional<double> warm_up_ours, warm_up_peer;
  {
    auto app = start_ours(program, environment_of_ours);
    if (!app) return 1;
    if (settled())
      if (const auto press = our_press(probe, points, freeze, app->daemon)) warm_up_ours = press->painted;
    settled();
    app->program->stop();
  }
  auto app = start_ours(program, environment_of_ours);
  if (!app) return 1;
  const pid_t daemon = app->daemon;
  auto peer = Flameshot::start();
  if (peer && settled()) warm_up_peer = peer->press(probe, points);
  std::printf("warm-up, not counted: one press of ours (%.1f ms, from an app started for it alone) and one of "
              "flameshot's (%.1f ms, on the tray measured below) (-1: no press), load %s\n\n",
              warm_up_ours.value_or(-1), warm_up_peer.value_or(-1), marvokel::bench::load_average().c_str());

  std::vector<double> painted_ms, mapped_ms, peer_ms;
  std::vector<Press> presses;
  std::vector<std::string> loads;
  // Ours and the peer's in turn, so that both meet the same load.
  for (int run = 0; run < runs; ++run) {
    if (!settled()) {
      std::fprintf(stderr, "overlay_bench: the screen did not settle before run %d\n", run);
      break;
    }
    if (idle.count() > 0) {
      const auto until = Clock::now() + idle;
      marvokel::bench::wait_until(probe, [&] { return Clock::now() >= until; }, idle + 1s);
    }
    loads.push_back(marvokel::bench::load_average());
    const auto press = our_press(probe, points, freeze, daemon);
    if (!press) {
      std::fprintf(stderr, "overlay_bench: no overlay on screen after run %d's shortcut\n%s", run,
                   app->program->stop().c_str());
      return 1;
    }
    painted_ms.push_back(press->painted);
    mapped_ms.push_back(press->mapped);
    presses.push_back(*press);
    if (!peer) continue;
    if (!settled()) {
      std::fprintf(stderr, "overlay_bench: the screen did not settle after run %d\n", run);
      break;
    }
    if (const auto ms = peer->press(probe, points))
      peer_ms.push_back(*ms);
    else
      peer.reset();
  }
  settled();
  const std::string log = app->program->stop();
  peer.reset();

  const std::string scene =
      bare ? "the bright window alone"
           : "full desktop: text page wallpaper, " + std::to_string(desktop->windows() + 1) + " client windows";
  const auto painted = marvokel::bench::figures_of(painted_ms);
  const auto mapped = marvokel::bench::figures_of(mapped_ms);
  std::printf("| overlay, freezeScreen %s, %s (%d presses, %lds idle before each) | first ms | warm median ms |"
              " warm max ms | load |\n",
              freeze ? "on" : "off", scene.c_str(), painted.runs, static_cast<long>(idle.count()));
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::printf("| key to overlay window mapped | %.1f | %.1f | %.1f | %s |\n", mapped.first, mapped.median_warm,
              mapped.max_warm, marvokel::bench::load_average().c_str());
  std::printf("| key to overlay painted (target <= 250) | %.1f | %.1f | %.1f | %s |\n", painted.first,
              painted.median_warm, painted.max_warm, marvokel::bench::load_average().c_str());
  // Where each press's time went; -1: not seen (a window the probe missed
  // between two looks, or no freeze).
  const auto timings = freeze_timings(log);
  std::printf("\n| press | cover on screen ms | overlay mapped ms | painted ms | daemon grab ms | daemon cover ms | "
              "flameshot ms | load |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const bool timed = freeze && i < timings.size();
    std::printf("| %zu | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %s |\n", i + 1, presses[i].cover, presses[i].mapped,
                presses[i].painted, timed ? timings[i].first : -1.0, timed ? timings[i].second : -1.0,
                i < peer_ms.size() ? peer_ms[i] : -1.0, loads[i].c_str());
  }
  if (log.find("[overlay]") != std::string::npos || log.find("[freeze]") != std::string::npos)
    std::fprintf(stderr, "overlay_bench: the app reported trouble:\n%s", log.c_str());

  if (peer_ms.size() >= 2) {
    const auto other = marvokel::bench::figures_of(peer_ms);
    std::printf("\n| overlay on screen, %s (%d presses each, interleaved) | first ms | warm median ms | warm max ms "
                "| load |\n",
                scene.c_str(), other.runs);
    std::printf("| --- | --- | --- | --- | --- |\n");
    std::printf("| ours, key to overlay painted | %.1f | %.1f | %.1f | |\n", painted.first, painted.median_warm,
                painted.max_warm);
    std::printf("| flameshot, exec of flameshot gui to picture painted | %.1f | %.1f | %.1f | %s |\n", other.first,
                other.median_warm, other.max_warm, marvokel::bench::load_average().c_str());
    std::printf("| ours / flameshot | %.2f | %.2f | %.2f | |\n", painted.first / other.first,
                painted.median_warm / other.median_warm, painted.max_warm / other.max_warm);
  }
  return 0;
}
