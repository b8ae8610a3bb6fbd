// The shortcut recorders of the settings and onboarding windows on the test
// desktop while the app's own global hot keys are grabbed on the root window: a combination
// another row holds is typed for real (XTEST) and must reach the row being
// recorded instead of running its global action.
#include <QLabel>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/ApplySettings.h"
#include "app/system/hotkeys/NativeShell.h"
#include "app/system/hotkeys/ShortcutLabel.h"
#include "app/system/native/XcbHotKeys.h"
#include "app/windows/onboarding/OnboardingWindow.h"
#include "app/windows/settings/SettingsWindow.h"
#include "SettingsFixture.h"
#include "support/TestDesktop.h"

namespace marvokel::settings {
namespace {

using test::SettingsFixture;

constexpr const char* kHeld = "Control+Alt+Shift+F7";
constexpr const char* kTyped = "ctrl+alt+shift+F7";

void xdotool_key(const std::string& keys) {
  const auto result = test::runProgram({"xdotool", "key", keys});
  ASSERT_EQ(result.code, 0) << result.errors;
}

QString label(QWidget* window, const QString& key) {
  auto* button = SettingsFixture::find<QWidget>(window, key + "-shortcut");
  auto* text = button ? button->findChild<QLabel*>() : nullptr;
  return text ? text->text() : QString();
}

const intents::ShellEvent area{intents::RunIntent{intents::IntentCode::CaptureArea, std::nullopt}};

// One way a recording ends; the first of a list is the value just stored.
struct Ending {
  const char* how;
  std::function<void()> end;
};

// The app's real X hot keys, with the global actions they ask for recorded
// as the app's shell would run them; kHeld is the area capture's.
struct LiveHotKeys {
  std::vector<intents::ShellEvent> ran;
  hotkeys::NativeShell* native = nullptr;

  ::testing::AssertionResult install(SettingsFixture& f) {
    auto service = native::create_xcb_hotkey_service([this](std::uint32_t id, bool pressed) {
      if (!pressed || !native) return;
      if (auto event = native->route_hotkey(id)) ran.push_back(*event);
    });
    if (!service) return ::testing::AssertionFailure() << service.error();
    auto shell = std::make_unique<hotkeys::NativeShell>(std::move(*service), nullptr);
    native = shell.get();
    f.context.native_shell = std::move(shell);
    f.shell = nullptr;
    state::apply_settings(f.context);
    if (native->intent_of(hotkeys::parse_accelerator(kHeld)->id()) != intents::IntentCode::CaptureArea)
      return ::testing::AssertionFailure() << kHeld << " is not the area capture's";
    return ::testing::AssertionSuccess();
  }

  // The held combination, typed for real, runs the area capture.
  ::testing::AssertionResult held_combination_runs_the_capture() {
    const auto before = ran.size();
    xdotool_key(kTyped);
    if (!test::waitUntil([&] { return ran.size() == before + 1; }))
      return ::testing::AssertionFailure() << "the global action did not run";
    if (!(ran.back() == area)) return ::testing::AssertionFailure() << "another global action ran";
    return ::testing::AssertionSuccess();
  }
};


TEST(SettingsWindowShortcutRecorder, AGloballyHeldCombinationIsRecordedAndItsHotKeyWorksOnceRecordingEnds) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  test::ensureApplication();
  SettingsFixture f;
  f.store().update([](config::SettingsConfig& s) {
    s.shortcuts.screenshot.area = kHeld;
    s.shortcuts.history.clear();
  });

  LiveHotKeys keys;
  ASSERT_TRUE(keys.install(f));
  auto& ran = keys.ran;

  SettingsWindow::open(f.context, SettingsPage::Shortcuts);
  // Closing deletes the window.
  QPointer<SettingsWindow> window = SettingsWindow::find_open();
  ASSERT_NE(window, nullptr);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }));
  window->render();

  // The global key works before any recording.
  ASSERT_TRUE(keys.held_combination_runs_the_capture());

  SettingsFixture::click(window, "shortcuts.history-shortcut");
  ASSERT_EQ(window->recording_key(), "shortcuts.history");
  xdotool_key(kTyped);
  ASSERT_TRUE(test::waitUntil([&] { return f.settings().shortcuts.history == kHeld; }))
      << "recorded: " << f.settings().shortcuts.history << ", global actions run: " << ran.size();
  EXPECT_FALSE(window->recording_key());
  EXPECT_EQ(ran.size(), 1u) << "the global action ran while recording";
  SettingsFixture::settle();
  window->render();
  EXPECT_EQ(label(window, "shortcuts.history"), QString::fromStdString(hotkeys::shortcut_label(kHeld)));

  // However the recording ends, the global keys are grabbed again (the
  // earlier row keeps a combination two rows name).
  const std::vector<Ending> endings{
      {"a stored value", [] {}},
      {"Escape", [] { xdotool_key("Escape"); }},
      {"a page switch", [&] { window->set_page(SettingsPage::General); }},
      {"the window closing", [&] { window->close(); }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    if (ending.how != endings.front().how) {
      window->set_page(SettingsPage::Shortcuts);
      window->start_shortcut_recording("shortcuts.screenshot.window");
      ending.end();
      ASSERT_TRUE(test::waitUntil([&] { return !window || !window->recording_key(); }));
    }
    EXPECT_TRUE(keys.held_combination_runs_the_capture());
  }
  EXPECT_EQ(f.settings().shortcuts.history, kHeld);
  f.context.native_shell.reset();  // lets go of the keys
}

// Onboarding records the capture shortcuts the same way.
TEST(OnboardingShortcutRecorder, AGloballyHeldCombinationIsRecordedAndItsHotKeyWorksOnceRecordingEnds) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  test::ensureApplication();
  SettingsFixture f;
  f.store().update([](config::SettingsConfig& s) {
    s.shortcuts.screenshot.area = kHeld;
    s.shortcuts.screenshot.window.clear();
  });
  LiveHotKeys keys;
  ASSERT_TRUE(keys.install(f));
  auto& ran = keys.ran;

  auto* window = new onboarding::OnboardingWindow(f.context);  // deletes itself when closed
  QPointer<onboarding::OnboardingWindow> alive(window);
  window->next_step();
  window->next_step();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }));
  window->render();

  SettingsFixture::click(window, "onboarding-shortcut-window-shortcut");
  ASSERT_EQ(window->recording(), "onboarding-shortcut-window");
  xdotool_key(kTyped);
  ASSERT_TRUE(test::waitUntil([&] { return f.settings().shortcuts.screenshot.window == kHeld; }))
      << "recorded: " << f.settings().shortcuts.screenshot.window << ", global actions run: " << ran.size();
  EXPECT_TRUE(ran.empty()) << "the global action ran while recording";

  // However the recording ends, the global keys are grabbed again.
  const std::vector<Ending> endings{
      {"a stored value", [] {}},
      {"Escape", [] { xdotool_key("Escape"); }},
      {"another step", [&] { window->next_step(); }},
      {"the window closing", [&] { window->skip(); }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    if (ending.how != endings.front().how) {
      while (window->step() > 2) window->previous_step();
      window->start_recording("onboarding-shortcut-screen");
      ending.end();
      ASSERT_TRUE(test::waitUntil([&] { return !alive || !window->recording(); }));
    }
    EXPECT_TRUE(keys.held_combination_runs_the_capture());
  }
  f.context.native_shell.reset();  // lets go of the keys
}

}  // namespace
}  // namespace marvokel::settings
