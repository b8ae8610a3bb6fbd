// Global hot keys on the test display: grabbed on the root window with and
// without Caps Lock and Num Lock, pressed through XTEST (xdotool), refused
// when another client holds them, and re-registered when the settings change.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <utility>
#include <vector>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/system/hotkeys/NativeShell.h"
#include "app/system/native/XcbHotKeys.h"
#include "support/KeyGrabber.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::native {
namespace {

using Press = std::pair<std::uint32_t, bool>;

constexpr std::uint16_t kCtrlAltShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;  // where Xvfb's keymap puts Num Lock

std::uint32_t id_of(std::string_view text) { return hotkeys::parse_accelerator(text)->id(); }

void xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto result = test::runProgram(argv);
  ASSERT_EQ(result.code, 0) << result.errors;
}

struct ServiceFixture {
  std::vector<Press> presses;
  std::unique_ptr<hotkeys::HotKeyService> service;
  ServiceFixture() {
    test::ensureApplication();
    auto made = create_xcb_hotkey_service([this](std::uint32_t id, bool pressed) { presses.emplace_back(id, pressed); });
    if (!made) throw std::runtime_error(made.error());
    service = std::move(*made);
  }
};

TEST(XcbHotKeys, ARegisteredCombinationIsHeldWithEveryLockStateUntilUnregistered) {
  ServiceFixture f;
  const auto hotkey = *hotkeys::parse_accelerator("Ctrl+Alt+Shift+F9");
  ASSERT_TRUE(f.service->register_hotkey(hotkey));
  const std::uint16_t variants[] = {kCtrlAltShift, kCtrlAltShift | XCB_MOD_MASK_LOCK, kCtrlAltShift | kNumLock,
                                    kCtrlAltShift | XCB_MOD_MASK_LOCK | kNumLock};
  test::KeyGrabber other;
  for (std::uint16_t mods : variants) EXPECT_FALSE(other.grab(XK_F9, mods)) << mods;
  // Not held: the same key with other modifiers.
  EXPECT_TRUE(other.grab(XK_F9, XCB_MOD_MASK_CONTROL));
  other.release_all();

  ASSERT_TRUE(f.service->unregister_hotkey(hotkey));
  for (std::uint16_t mods : variants) EXPECT_TRUE(other.grab(XK_F9, mods)) << mods;
  EXPECT_FALSE(f.service->unregister_hotkey(hotkey));  // no longer registered
}

TEST(XcbHotKeys, PressesReachTheAppOnceAlsoWithNumLockOn) {
  ServiceFixture f;
  const auto hotkey = *hotkeys::parse_accelerator("Ctrl+Alt+Shift+F10");
  ASSERT_TRUE(f.service->register_hotkey(hotkey));

  xdotool({"key", "ctrl+alt+shift+F10"});
  ASSERT_TRUE(test::waitUntil([&] { return f.presses.size() == 2; }));
  EXPECT_EQ(f.presses, (std::vector<Press>{{hotkey.id(), true}, {hotkey.id(), false}}));

  // Num Lock on: the locked variant of the grab answers, the press is the same.
  xdotool({"key", "Num_Lock"});
  struct NumLockOff {
    ~NumLockOff() { test::runProgram({"xdotool", "key", "Num_Lock"}); }
  } restore;
  xdotool({"key", "ctrl+alt+shift+F10"});
  ASSERT_TRUE(test::waitUntil([&] { return f.presses.size() == 4; }));
  EXPECT_EQ(f.presses[2], Press(hotkey.id(), true));

  // A combination that is not registered reaches nothing.
  xdotool({"key", "ctrl+alt+F10"});
  xdotool({"key", "ctrl+alt+shift+F10"});
  ASSERT_TRUE(test::waitUntil([&] { return f.presses.size() == 6; }));
  EXPECT_EQ(f.presses[4], Press(hotkey.id(), true));
}

TEST(XcbHotKeys, ACombinationAnotherClientHoldsIsRefused) {
  ServiceFixture f;
  test::KeyGrabber other;
  ASSERT_TRUE(other.grab(XK_F11, kCtrlAltShift | kNumLock));  // one lock variant is enough
  const auto hotkey = *hotkeys::parse_accelerator("Ctrl+Alt+Shift+F11");
  const auto registered = f.service->register_hotkey(hotkey);
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().find("BadAccess"), std::string::npos) << registered.error();
  // Nothing half-grabbed is left behind.
  other.release_all();
  EXPECT_TRUE(other.grab(XK_F11, kCtrlAltShift));
}

TEST(XcbHotKeys, ACombinationRegisteredTwiceStaysHeldUntilBothRegistrationsLetGo) {
  // Escape is both the pre-recording key and the scroll-capture cancel key:
  // letting go of one must not take the grab from the other.
  ServiceFixture f;
  const auto hotkey = *hotkeys::parse_accelerator("Ctrl+Alt+Shift+F5");
  ASSERT_TRUE(f.service->register_hotkey(hotkey));
  ASSERT_TRUE(f.service->register_hotkey(hotkey));
  ASSERT_TRUE(f.service->unregister_hotkey(hotkey));
  test::KeyGrabber other;
  EXPECT_FALSE(other.grab(XK_F5, kCtrlAltShift)) << "still held for the second registration";
  other.release_all();
  xdotool({"key", "ctrl+alt+shift+F5"});
  ASSERT_TRUE(test::waitUntil([&] { return f.presses.size() == 2; }));
  EXPECT_EQ(f.presses[0], Press(hotkey.id(), true));

  ASSERT_TRUE(f.service->unregister_hotkey(hotkey));
  EXPECT_TRUE(other.grab(XK_F5, kCtrlAltShift));
  EXPECT_FALSE(f.service->unregister_hotkey(hotkey));
}

TEST(XcbHotKeys, DroppingTheServiceReleasesTheKeysItStillHolds) {
  const auto hotkey = *hotkeys::parse_accelerator("Ctrl+Alt+Shift+F6");
  {
    ServiceFixture f;
    ASSERT_TRUE(f.service->register_hotkey(hotkey));
  }
  // The toolkit's X connection lives on; the grab must not.
  test::KeyGrabber other;
  EXPECT_TRUE(other.grab(XK_F6, kCtrlAltShift));
}

TEST(XcbHotKeys, ChangingAShortcutInTheSettingsMovesItsHotKey) {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", tree.root().string()};
  test::ensureApplication();
  state::AppContext context;
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
  ASSERT_TRUE(loaded);
  context.app_state = state::AppState{nullptr, std::make_shared<config::SettingsHandle>(std::move(*loaded))};
  auto& store = *context.app_state->settings->store();
  store.update([](config::SettingsConfig& s) {
    s.shortcuts = config::ShortcutsConfig::key_defaults();
    s.shortcuts.screenshot.area = "Ctrl+Alt+Shift+F7";
    s.shortcuts.history = "Ctrl+Alt+Shift+F7";  // the same keys: the earlier binding keeps them
  });

  std::vector<std::uint32_t> pressed;
  auto service = create_xcb_hotkey_service([&](std::uint32_t id, bool down) {
    if (down) pressed.push_back(id);
  });
  ASSERT_TRUE(service);
  auto shell = std::make_unique<hotkeys::NativeShell>(std::move(*service), nullptr);
  auto* native = shell.get();
  context.native_shell = std::move(shell);
  test::StderrCapture capture;
  state::apply_settings(context);
  EXPECT_EQ(native->registered_hotkeys().size(), 1u);
  EXPECT_EQ(native->intent_of(id_of("Ctrl+Alt+Shift+F7")), intents::IntentCode::CaptureArea);

  store.update([](config::SettingsConfig& s) { s.shortcuts.screenshot.area = "Ctrl+Alt+Shift+F8"; });
  state::apply_settings(context);
  EXPECT_EQ(native->intent_of(id_of("Ctrl+Alt+Shift+F8")), intents::IntentCode::CaptureArea);
  EXPECT_EQ(native->intent_of(id_of("Ctrl+Alt+Shift+F7")), intents::IntentCode::History);

  xdotool({"key", "ctrl+alt+shift+F8"});
  ASSERT_TRUE(test::waitUntil([&] { return pressed.size() == 1; }));
  EXPECT_EQ(native->route_hotkey(pressed[0]),
            intents::ShellEvent(intents::RunIntent{intents::IntentCode::CaptureArea, std::nullopt}));
  EXPECT_EQ(capture.text().find("[hotkey]"), std::string::npos) << capture.text();
  context.native_shell.reset();  // lets go of the keys before the next test
}

}  // namespace
}  // namespace marvokel::native
