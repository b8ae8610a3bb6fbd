// The built marvokel-app's global shortcuts and tray icon, each run on an X
// server of the test's own: no other test's program holds the keys there,
// and the only system tray is the one the test starts.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QRect>

#include "support/FakeDaemon.h"
#include "support/KeyGrabber.h"
#include "support/PrivateDisplay.h"
#include "support/TempTree.h"
#include "support/XcbWindowTree.h"

#include "AppProgram.h"

namespace marvokel::test {
namespace {

// Runs a program on `display` and waits for it.
void run_on(const PrivateDisplay& display, std::vector<std::string> argv) {
  argv[0] = find_on_path(argv[0]);
  process::SpawnOptions options;
  options.argv = argv;
  options.environment = display.environment();
  auto child = process::ChildProcess::spawn(options);
  ASSERT_TRUE(child) << child.error();
  const auto status = child->wait_for(kAppWait);
  ASSERT_TRUE(status && status->success()) << argv[1];
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Starts the app with `folders` on `display`, its settings `config_json` if
// any, its daemon the fake.
void start_app(std::optional<Program>& app, const PrivateDisplay& display, const AppFolders& folders,
               const std::string& config_json = {}) {
  if (!config_json.empty()) {
    std::filesystem::create_directories(folders.config);
    std::ofstream(folders.config / "config.json") << config_json;
  }
  auto environment = folders.environment(FakeDaemon::program().string());
  environment["DISPLAY"] = display.name();
  app.emplace(std::vector<std::string>{app_program()}, environment_with(environment));
}

// The app with its own folders on `display`, the daemon a scripted fake that
// stays ready until the app goes.
struct AppOnDisplay {
  AppFolders folders;
  FakeDaemon daemon{"ready\nhang\n"};
  std::optional<Program> app;

  explicit AppOnDisplay(const PrivateDisplay& display, const std::string& config_json = {}) {
    start_app(app, display, folders, config_json);
  }
};

// Waits until some client holds `keysym` with `modifiers` on the display. The
// look holds the server, so it never takes the keys from under the app.
bool wait_until_held(const PrivateDisplay& display, std::uint32_t keysym, std::uint16_t modifiers) {
  KeyGrabber probe(display.name());
  return wait_until([&] { return probe.held_elsewhere(keysym, modifiers); });
}

constexpr std::uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// A fake daemon that says it is ready only once the test opens its gate, a
// FIFO it waits at.
class GatedDaemon {
 public:
  explicit GatedDaemon(const AppFolders& folders)
      : gate_(made_fifo(folders.tree / "daemon-gate")), daemon_("gate " + gate_.string() + "\nready\nserve\n") {}

  // The gate opens for a writer only while the daemon waits at it, so an
  // opened gate also shows it had not been given up on.
  bool open() {
    int writer = -1;
    const bool opened = wait_until([&] {
      writer = ::open(gate_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return writer >= 0;
    });
    if (opened) ::close(writer);
    return opened;
  }
  std::vector<std::string> receivedMethods() const { return daemon_.receivedMethods(); }

 private:
  static std::filesystem::path made_fifo(std::filesystem::path path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
  }
  std::filesystem::path gate_;
  FakeDaemon daemon_;
};

// The app with its own folders on `display`, its fake daemon held at the gate
// until the test opens it.
struct GatedAppOnDisplay {
  AppFolders folders;
  GatedDaemon daemon{folders};
  std::optional<Program> app;

  explicit GatedAppOnDisplay(const PrivateDisplay& display, const std::string& config_json = {}) {
    start_app(app, display, folders, config_json);
  }
};

TEST(ShellEndToEnd, AGlobalShortcutRunsItsIntentOnce) {
  PrivateDisplay display;
  AppOnDisplay run(display, R"({"shortcuts": {"recording": {"area": "Alt+Shift+T", "screen": "Alt+Shift+Q"}}})");
  ASSERT_TRUE(wait_until_held(display, XK_q, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT)) << run.app->stop();

  run_on(display, {"xdotool", "key", "alt+shift+q"});
  ASSERT_TRUE(run.app->wait_for_texts({"[recorder] record-screen: opening the target selection"}))
      << run.app->stop();
  // A later shortcut's line marks how far the app got: the first ran once.
  // The area shortcut comes second: the overlay it opens takes the keyboard,
  // so a key pressed after it could go to the overlay instead.
  run_on(display, {"xdotool", "key", "alt+shift+t"});
  ASSERT_TRUE(run.app->wait_for_texts({"[recorder] record-area: opening the target selection"})) << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(count_of(log, "[recorder] record-screen"), 1u) << log;
  EXPECT_EQ(log.find("[hotkey]"), std::string::npos) << log;
}

TEST(ShellEndToEnd, TheAreaShortcutOpensTheOverlayAndEscapeClosesIt) {
  PrivateDisplay display;
  AppOnDisplay run(display, R"({"screenshot": {"freezeScreen": false}})");
  XcbWindowTree windows(display.name());
  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();

  run_on(display, {"xdotool", "key", "ctrl+shift+4"});
  ASSERT_TRUE(wait_until([&] { return windows.shows_window_titled("Marvokel capture overlay"); }))
      << run.app->stop();
  run_on(display, {"xdotool", "key", "Escape"});
  EXPECT_TRUE(wait_until([&] { return !windows.shows_window_titled("Marvokel capture overlay"); }))
      << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(log.find("[overlay]"), std::string::npos) << log;
}

TEST(ShellEndToEnd, ACombinationAnotherProgramHoldsIsLoggedAndTheOthersStillWork) {
  PrivateDisplay display;
  KeyGrabber other(display.name());
  ASSERT_TRUE(other.grab(XK_5, kCtrlShift));
  AppOnDisplay run(display, R"({"screenshot": {"freezeScreen": false}})");
  ASSERT_TRUE(run.app->wait_for_texts({"[hotkey] register CommandOrControl+Shift+5 failed: BadAccess"}))
      << run.app->stop();
  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();
  XcbWindowTree windows(display.name());
  run_on(display, {"xdotool", "key", "ctrl+shift+4"});
  EXPECT_TRUE(wait_until([&] { return windows.shows_window_titled("Marvokel capture overlay"); }))
      << run.app->stop();
  run.app->stop();
}

TEST(ShellEndToEnd, TwoSettingsWithOneCombinationRegisterItOnceForTheFirst) {
  PrivateDisplay display;
  AppOnDisplay run(display, R"({"shortcuts": {"recording": {"area": "Alt+Shift+H", "window": "alt + shift + h",
                                                             "screen": "Alt+Shift+R"}}})");
  ASSERT_TRUE(wait_until_held(display, XK_r, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT)) << run.app->stop();
  // The screen shortcut first: the area overlay the other one opens takes the
  // keyboard, so a key pressed after it could go to the overlay instead.
  run_on(display, {"xdotool", "key", "alt+shift+r"});
  ASSERT_TRUE(run.app->wait_for_texts({"[recorder] record-screen: opening the target selection"})) << run.app->stop();
  run_on(display, {"xdotool", "key", "alt+shift+h"});
  ASSERT_TRUE(run.app->wait_for_texts({"[recorder] record-area: opening the target selection"})) << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(count_of(log, "[recorder] record-area: opening the target selection"), 1u) << log;
  EXPECT_EQ(log.find("[recorder] record-window"), std::string::npos) << log;
  EXPECT_EQ(log.find("[hotkey]"), std::string::npos) << log;
}

// An XEmbed tray, as most X11 panels have, in the top right corner.
pid_t start_xembed_tray(PrivateDisplay& display) {
  return display.start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                        "--SetDockType", "true"});
}

TEST(ShellEndToEnd, TheTrayIconSitsInAnXEmbedTrayAndAClickOpensTheMenu) {
  PrivateDisplay display;
  const pid_t tray = start_xembed_tray(display);
  AppOnDisplay run(display);
  XcbWindowTree windows(display.name());
  // The tray lays its panel out again as icons arrive: click once the icon
  // has kept its place for a while.
  std::optional<QRect> icon;
  int unchanged = 0;
  ASSERT_TRUE(wait_until([&] {
    const auto now = windows.embedded_window(run.app->pid(), tray);
    unchanged = (now && now == icon) ? unchanged + 1 : 0;
    icon = now;
    return unchanged >= 10;
  })) << run.app->stop();
  EXPECT_FALSE(icon->isEmpty());

  const QPoint centre = icon->center();
  run_on(display, {"xdotool", "mousemove", std::to_string(centre.x()), std::to_string(centre.y()), "click", "1"});
  EXPECT_TRUE(wait_until([&] { return windows.shows_window_titled("Marvokel tray menu"); }))
      << "clicked at " << centre.x() << "," << centre.y() << "\n"
      << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(log.find("[tray]"), std::string::npos) << log;
}

TEST(ShellEndToEnd, TheTrayIconAndShortcutsComeUpWhileTheDaemonIsStillStarting) {
  PrivateDisplay display;
  const pid_t tray = start_xembed_tray(display);
  GatedAppOnDisplay run(display);
  XcbWindowTree windows(display.name());

  ASSERT_TRUE(wait_until([&] { return windows.embedded_window(run.app->pid(), tray).has_value(); }))
      << run.app->stop();
  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();

  ASSERT_TRUE(run.daemon.open()) << run.app->stop();
  // What waited for the daemon goes out once it is ready: the launch's freeze prewarm.
  EXPECT_TRUE(wait_until([&] {
    const auto methods = run.daemon.receivedMethods();
    return std::ranges::find(methods, "freeze-screen prewarm") != methods.end();
  })) << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(log.find("[daemon]"), std::string::npos) << log;
}

TEST(ShellEndToEnd, AnAreaShortcutPressedWhileTheDaemonStartsOpensTheOverlayOnceItIsReady) {
  PrivateDisplay display;
  GatedAppOnDisplay run(display, R"({"onboarding": {"completed": true}, "screenshot": {"freezeScreen": true}})");
  XcbWindowTree windows(display.name());

  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();
  // Pressed while the daemon is held at its gate: the press waits for it.
  run_on(display, {"xdotool", "key", "ctrl+shift+4"});
  ASSERT_TRUE(run.daemon.open()) << run.app->stop();

  EXPECT_TRUE(wait_until([&] { return windows.shows_window_titled("Marvokel capture overlay"); }))
      << run.app->stop();
  const auto methods = run.daemon.receivedMethods();
  EXPECT_NE(std::ranges::find(methods, "freeze-screen freeze"), methods.end()) << run.app->stop();
  // The freeze warms the daemon itself: no launch prewarm competes with its grab.
  EXPECT_EQ(std::ranges::find(methods, "freeze-screen prewarm"), methods.end()) << run.app->stop();
  run.app->stop();
}

TEST(ShellEndToEnd, AHiddenTrayIconStaysHiddenUntilTheAppIsLaunchedAgain) {
  PrivateDisplay display;
  const pid_t tray = start_xembed_tray(display);
  AppOnDisplay run(display, R"({"general": {"hideMenuBarIcon": true}})");
  XcbWindowTree windows(display.name());
  // The shell is up once the default shortcuts are held.
  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();
  EXPECT_FALSE(windows.embedded_window(run.app->pid(), tray));

  // A second launch without arguments asks the running app to come forward:
  // the setting is turned off and the icon comes back.
  auto environment = run.folders.environment(FakeDaemon::program().string());
  environment["DISPLAY"] = display.name();
  Program second({app_program()}, environment_with(environment));
  const auto status = second.wait_exit();
  ASSERT_TRUE(status && status->success()) << second.stderr_text();
  ASSERT_TRUE(wait_until([&] { return windows.embedded_window(run.app->pid(), tray).has_value(); }))
      << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(log.find("[tray]"), std::string::npos) << log;
}

// The idle reclaim re-creates the prewarmed overlay window a while after the
// last window closed; the tray icon's window sits in the tray's panel and is
// none of the app's open windows.
TEST(ShellEndToEnd, ClosingTheLastWindowBesideAnXEmbedTrayIconRecreatesTheOverlayWindow) {
  PrivateDisplay display;
  const pid_t tray = start_xembed_tray(display);
  AppOnDisplay run(display, R"({"onboarding": {"completed": true}})");
  XcbWindowTree windows(display.name());
  ASSERT_TRUE(wait_until([&] { return windows.embedded_window(run.app->pid(), tray).has_value(); }))
      << run.app->stop();
  const std::string overlay_title = "Marvokel capture overlay";
  std::vector<xcb_window_t> prewarmed;
  ASSERT_TRUE(wait_until([&] {
    prewarmed = windows.windows_titled(overlay_title, false);
    return prewarmed.size() == 1;
  })) << run.app->stop();

  // The tray icon's and the tiny anchor's windows carry the app's name too.
  const auto settings_windows = [&] {
    auto found = windows.windows_titled("Marvokel", true);
    std::erase_if(found, [&](xcb_window_t window) {
      return windows.inside_of(window, tray) || windows.rect(window).width() < 100;
    });
    return found;
  };
  auto environment = run.folders.environment(FakeDaemon::program().string());
  environment["DISPLAY"] = display.name();
  Program open_settings({app_program(), "--intent", "open-settings"}, environment_with(environment));
  const auto status = open_settings.wait_exit();
  ASSERT_TRUE(status && status->success()) << open_settings.stderr_text();
  std::vector<xcb_window_t> settings;
  ASSERT_TRUE(wait_until([&] {
    settings = settings_windows();
    return settings.size() == 1;
  })) << run.app->stop();
  windows.close(settings.front());
  ASSERT_TRUE(wait_until([&] { return settings_windows().empty(); })) << run.app->stop();

  // The reclaim waits five seconds after the close.
  EXPECT_TRUE(wait_until([&] {
    const auto now = windows.windows_titled(overlay_title, false);
    return now.size() == 1 && now != prewarmed;
  }, 15s)) << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(log.find("[tray]"), std::string::npos) << log;
}

}  // namespace
}  // namespace marvokel::test
