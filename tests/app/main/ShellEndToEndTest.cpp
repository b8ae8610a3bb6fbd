// The built marvokel-app's global shortcuts and tray icon, each run on an X
// server of the test's own: no other test's program holds the keys there,
// and the only system tray is the one the test starts.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/FakeDaemon.h"
#include "support/KeyGrabber.h"
#include "support/PrivateDisplay.h"
#include "support/TempTree.h"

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

// The app with its own folders on `display`, the daemon a scripted fake that
// stays ready until the app goes.
struct AppOnDisplay {
  AppFolders folders;
  FakeDaemon daemon{"ready\nhang\n"};
  std::optional<Program> app;

  explicit AppOnDisplay(const PrivateDisplay& display, const std::string& config_json = {}) {
    if (!config_json.empty()) {
      std::filesystem::create_directories(folders.config);
      std::ofstream(folders.config / "config.json") << config_json;
    }
    auto environment = folders.environment(FakeDaemon::program().string());
    environment["DISPLAY"] = display.name();
    app.emplace(std::vector<std::string>{app_program()}, environment_with(environment));
  }
};

// Waits until some client holds `keysym` with `modifiers` on the display (our
// own attempt to grab it is refused).
bool wait_until_held(const PrivateDisplay& display, std::uint32_t keysym, std::uint16_t modifiers) {
  KeyGrabber probe(display.name());
  return wait_until([&] {
    if (!probe.grab(keysym, modifiers)) return true;
    probe.release_all();
    return false;
  });
}

constexpr std::uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

TEST(ShellEndToEnd, AGlobalShortcutRunsItsIntentOnce) {
  PrivateDisplay display;
  AppOnDisplay run(display);
  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();

  run_on(display, {"xdotool", "key", "ctrl+shift+4"});
  ASSERT_TRUE(run.app->wait_for_texts({"[intents] capture-area is not available in this build"})) << run.app->stop();
  // A later shortcut's line marks how far the app got: the first ran once.
  run_on(display, {"xdotool", "key", "ctrl+shift+3"});
  ASSERT_TRUE(run.app->wait_for_texts({"[intents] capture-screen is not available in this build"}))
      << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(count_of(log, "[intents] capture-area"), 1u) << log;
  EXPECT_EQ(log.find("[hotkey]"), std::string::npos) << log;
}

TEST(ShellEndToEnd, ACombinationAnotherProgramHoldsIsLoggedAndTheOthersStillWork) {
  PrivateDisplay display;
  KeyGrabber other(display.name());
  ASSERT_TRUE(other.grab(XK_5, kCtrlShift));
  AppOnDisplay run(display);
  ASSERT_TRUE(run.app->wait_for_texts({"[hotkey] register CommandOrControl+Shift+5 failed: BadAccess"}))
      << run.app->stop();
  ASSERT_TRUE(wait_until_held(display, XK_4, kCtrlShift)) << run.app->stop();
  run_on(display, {"xdotool", "key", "ctrl+shift+4"});
  EXPECT_TRUE(run.app->wait_for_texts({"[intents] capture-area is not available in this build"})) << run.app->stop();
  run.app->stop();
}

TEST(ShellEndToEnd, TwoSettingsWithOneCombinationRegisterItOnceForTheFirst) {
  PrivateDisplay display;
  AppOnDisplay run(display, R"({"shortcuts": {"screenshot": {"area": "Alt+Shift+H"}, "history": "alt + shift + h",
                                               "recording": {"screen": "Alt+Shift+R"}}})");
  ASSERT_TRUE(wait_until_held(display, XK_r, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT)) << run.app->stop();
  run_on(display, {"xdotool", "key", "alt+shift+h"});
  run_on(display, {"xdotool", "key", "alt+shift+r"});
  ASSERT_TRUE(run.app->wait_for_texts({"[intents] record-screen is not available in this build"})) << run.app->stop();
  const std::string log = run.app->stop();
  EXPECT_EQ(count_of(log, "[intents] capture-area is not available"), 1u) << log;
  EXPECT_EQ(log.find("[intents] history"), std::string::npos) << log;
  EXPECT_EQ(log.find("[hotkey]"), std::string::npos) << log;
}

}  // namespace
}  // namespace marvokel::test
