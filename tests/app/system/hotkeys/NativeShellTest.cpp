// The native shell's hot-key bookkeeping against a scripted hot-key
// service, and its tray icon record on the offscreen toolkit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "app/system/hotkeys/AcceleratorIds.h"
#include "app/system/hotkeys/NativeShell.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/StderrCapture.h"

namespace marvokel::hotkeys {
namespace {

using config::GlobalShortcut;
using intents::IntentCode;

// Registers what it is not told to refuse; remembers what it holds.
class ScriptedService : public HotKeyService {
 public:
  struct Log {
    std::vector<std::string> calls;
    std::set<std::uint32_t> held;
    std::set<std::uint32_t> refuse_register;
    std::set<std::uint32_t> refuse_unregister;
  };
  explicit ScriptedService(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  std::expected<void, std::string> register_hotkey(const HotKey& key) override {
    log_->calls.push_back("register " + std::to_string(key.id()));
    if (log_->refuse_register.contains(key.id())) return std::unexpected(std::string("taken"));
    log_->held.insert(key.id());
    return {};
  }
  std::expected<void, std::string> unregister_hotkey(const HotKey& key) override {
    log_->calls.push_back("unregister " + std::to_string(key.id()));
    if (log_->refuse_unregister.contains(key.id())) return std::unexpected(std::string("stuck"));
    log_->held.erase(key.id());
    return {};
  }

 private:
  std::shared_ptr<Log> log_;
};

using test::hotkey_id;

struct Fixture {
  std::shared_ptr<ScriptedService::Log> log = std::make_shared<ScriptedService::Log>();
  std::vector<intents::ShellEvent> tray_events;
  NativeShell shell{std::make_unique<ScriptedService>(log),
                    [this](intents::ShellEvent event) { tray_events.push_back(std::move(event)); }};
};

TEST(NativeShellShortcuts, FirstBindingOfACombinationWinsAndBadTextsAreSkipped) {
  Fixture f;
  test::StderrCapture capture;
  f.shell.register_shortcuts({
      {"CommandOrControl+Shift+4", "capture-area"},
      {"Hyper+K", "capture-window"},
      {"ctrl+shift+4", "capture-screen"},  // same keys as the first: skipped silently
      {"Cmd+F13", "history"},
      {"Alt+S", "all-in-one"},
  });
  EXPECT_EQ(capture.text(),
            "[hotkey] unsupported accelerator Hyper+K for CaptureWindow\n"
            "[hotkey] unsupported accelerator Cmd+F13 for History\n");
  EXPECT_EQ(f.log->calls, (std::vector<std::string>{"register " + std::to_string(hotkey_id("Ctrl+Shift+4")),
                                                    "register " + std::to_string(hotkey_id("Alt+S"))}));
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Shift+4")), IntentCode::CaptureArea);
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Alt+S")), IntentCode::AllInOne);
  EXPECT_EQ(f.shell.registered_hotkeys().size(), 2u);
}

TEST(NativeShellShortcuts, ARefusedCombinationIsLoggedAndTheRestStillRegister) {
  test::AllowLoggedErrors expected_errors;
  Fixture f;
  f.log->refuse_register.insert(hotkey_id("Ctrl+Shift+5"));
  test::StderrCapture capture;
  f.shell.register_shortcuts({{"Ctrl+Shift+5", "capture-window"}, {"Ctrl+Shift+3", "capture-screen"}});
  EXPECT_EQ(capture.text(), "[hotkey] register Ctrl+Shift+5 failed: taken\n");
  EXPECT_FALSE(f.shell.intent_of(hotkey_id("Ctrl+Shift+5")));
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Shift+3")), IntentCode::CaptureScreen);
}

TEST(NativeShellShortcuts, ReRegisteringReplacesEveryKey) {
  Fixture f;
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}, {"Ctrl+Shift+3", "capture-screen"}});
  f.shell.register_shortcuts({{"Ctrl+Alt+4", "capture-area"}});
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Ctrl+Alt+4")}));
  EXPECT_FALSE(f.shell.intent_of(hotkey_id("Ctrl+Shift+4")));
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Alt+4")), IntentCode::CaptureArea);
  EXPECT_EQ(f.shell.registered_hotkeys(), (std::vector<HotKey>{*parse_accelerator("Ctrl+Alt+4")}));
}

TEST(NativeShellShortcuts, AKeyThatWillNotUnregisterStaysTrackedAndKeepsWorking) {
  test::AllowLoggedErrors expected_errors;
  Fixture f;
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}, {"Ctrl+Shift+3", "capture-screen"},
                              {"Ctrl+Shift+5", "capture-window"}});
  f.log->refuse_unregister.insert(hotkey_id("Ctrl+Shift+4"));
  test::StderrCapture capture;
  f.shell.register_shortcuts({{"Ctrl+Alt+3", "capture-screen"}});
  EXPECT_EQ(capture.text(), "[hotkey] unregister failed: stuck\n");
  // Every other key was still released.
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Ctrl+Shift+4"), hotkey_id("Ctrl+Alt+3")}));
  // The stuck key keeps its old registration and is tried again next time.
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Shift+4")), IntentCode::CaptureArea);
  f.log->refuse_unregister.clear();
  f.shell.register_shortcuts({{"Ctrl+Alt+3", "capture-screen"}});
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Ctrl+Alt+3")}));
  EXPECT_FALSE(f.shell.intent_of(hotkey_id("Ctrl+Shift+4")));
}

TEST(NativeShellShortcuts, ACombinationNamedAgainStaysHeldAndOnlyTheChangedKeysMove) {
  Fixture f;
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}, {"Ctrl+Shift+3", "capture-screen"}});
  f.log->calls.clear();
  // Ctrl+Shift+4 is never let go, so a press cannot fall between a release and a new grab.
  f.shell.register_shortcuts({{"ctrl+shift+4", "record-area"}, {"Ctrl+Shift+5", "capture-window"}});
  EXPECT_EQ(f.log->calls, (std::vector<std::string>{"unregister " + std::to_string(hotkey_id("Ctrl+Shift+3")),
                                                    "register " + std::to_string(hotkey_id("Ctrl+Shift+5"))}));
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Ctrl+Shift+4"), hotkey_id("Ctrl+Shift+5")}));
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Shift+4")), IntentCode::RecordArea);
  EXPECT_FALSE(f.shell.intent_of(hotkey_id("Ctrl+Shift+3")));
  EXPECT_EQ(f.shell.registered_hotkeys().size(), 2u);

  // The same bindings again touch no key at all.
  f.log->calls.clear();
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "record-area"}, {"Ctrl+Shift+5", "capture-window"}});
  EXPECT_TRUE(f.log->calls.empty());
  EXPECT_EQ(f.shell.registered_hotkeys().size(), 2u);
}

TEST(NativeShellShortcuts, AStuckKeyNamedAgainIsTakenOverWithoutASecondRegistration) {
  test::AllowLoggedErrors expected_errors;
  Fixture f;
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}, {"Ctrl+Shift+3", "capture-screen"}});
  f.log->refuse_unregister.insert(hotkey_id("Ctrl+Shift+3"));
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}});  // Ctrl+Shift+3 sticks
  f.log->calls.clear();
  f.shell.register_shortcuts({{"Ctrl+Shift+3", "record-area"}});
  EXPECT_EQ(f.log->calls, (std::vector<std::string>{"unregister " + std::to_string(hotkey_id("Ctrl+Shift+4"))}));
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Shift+3")), IntentCode::RecordArea);
  EXPECT_EQ(f.shell.registered_hotkeys().size(), 1u);
}

TEST(NativeShellShortcuts, SuspendedShortcutsLetGoAndComeBackWithTheLatestBindings) {
  Fixture f;
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}, {"Ctrl+Shift+3", "capture-screen"}});
  f.shell.set_prerecording_escape(true);
  f.shell.suspend_shortcuts(true);
  f.shell.suspend_shortcuts(true);  // once is enough
  // The temporary keys are not shortcuts and stay.
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Escape")}));
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Ctrl+Shift+4")), std::nullopt);

  // A change made meanwhile waits ungrabbed.
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "record-area"}, {"Ctrl+Alt+5", "capture-window"}});
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Escape")}));

  f.shell.suspend_shortcuts(false);
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Escape"), hotkey_id("Ctrl+Shift+4"),
                                                  hotkey_id("Ctrl+Alt+5")}));
  EXPECT_EQ(f.shell.intent_of(hotkey_id("Ctrl+Shift+4")), IntentCode::RecordArea);
  EXPECT_FALSE(f.shell.intent_of(hotkey_id("Ctrl+Shift+3")));
  f.log->calls.clear();
  f.shell.suspend_shortcuts(false);
  EXPECT_TRUE(f.log->calls.empty());
}

TEST(NativeShellShortcuts, HotKeysRouteToTheirEventsAndUnknownIdsToNothing) {
  Fixture f;
  f.shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}});
  f.shell.set_prerecording_escape(true);
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Ctrl+Shift+4")),
            intents::ShellEvent(intents::RunIntent{IntentCode::CaptureArea, std::nullopt}));  // no tray, no anchor
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Escape")), intents::ShellEvent(intents::PreRecordingEscape{}));
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Ctrl+Shift+9")), std::nullopt);
  f.shell.set_prerecording_escape(false);
  f.shell.set_scroll_capture_keys(true);
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Enter")), intents::ShellEvent(intents::ScrollCaptureEnter{}));
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Escape")), intents::ShellEvent(intents::ScrollCaptureEscape{}));
}

TEST(NativeShellTemporaryKeys, PreRecordingEscapeIsHeldOnceAndAFailedReleaseKeepsIt) {
  test::AllowLoggedErrors expected_errors;
  Fixture f;
  f.shell.set_prerecording_escape(true);
  f.shell.set_prerecording_escape(true);
  EXPECT_EQ(f.log->calls.size(), 1u);
  EXPECT_TRUE(f.shell.holds_prerecording_escape());

  f.log->refuse_unregister.insert(hotkey_id("Escape"));
  test::StderrCapture capture;
  f.shell.set_prerecording_escape(false);
  EXPECT_EQ(capture.text(), "[hotkey] unregister pre-recording Escape failed: stuck\n");
  EXPECT_TRUE(f.shell.holds_prerecording_escape());
  f.log->refuse_unregister.clear();
  f.shell.set_prerecording_escape(false);
  EXPECT_FALSE(f.shell.holds_prerecording_escape());
  EXPECT_TRUE(f.log->held.empty());
}

TEST(NativeShellTemporaryKeys, RefusedPreRecordingEscapeIsNotHeld) {
  test::AllowLoggedErrors expected_errors;
  Fixture f;
  f.log->refuse_register.insert(hotkey_id("Escape"));
  test::StderrCapture capture;
  f.shell.set_prerecording_escape(true);
  EXPECT_EQ(capture.text(), "[hotkey] register pre-recording Escape failed: taken\n");
  EXPECT_FALSE(f.shell.holds_prerecording_escape());
}

TEST(NativeShellTemporaryKeys, ScrollCaptureKeysComeAsAPairOrNotAtAll) {
  test::AllowLoggedErrors expected_errors;
  for (const std::string refused : {"Enter", "Escape"}) {
    Fixture f;
    f.log->refuse_register.insert(hotkey_id(refused));
    test::StderrCapture capture;
    f.shell.set_scroll_capture_keys(true);
    EXPECT_EQ(capture.text(), "[hotkey] register scroll-capture shortcuts failed: taken\n") << refused;
    EXPECT_FALSE(f.shell.holds_scroll_capture_keys()) << refused;
    // Both were asked for, one request each; the one that took is let go again.
    EXPECT_EQ(f.log->calls.size(), 3u) << refused;
    EXPECT_TRUE(f.log->held.empty()) << refused;
  }

  Fixture f;
  f.shell.set_scroll_capture_keys(true);
  EXPECT_EQ(f.log->held, (std::set<std::uint32_t>{hotkey_id("Enter"), hotkey_id("Escape")}));
  f.log->refuse_unregister.insert(hotkey_id("Escape"));
  test::StderrCapture capture;
  f.shell.set_scroll_capture_keys(false);
  EXPECT_EQ(capture.text(), "[hotkey] unregister scroll-capture Escape failed: stuck\n");
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Enter")), std::nullopt);
  EXPECT_EQ(f.shell.route_hotkey(hotkey_id("Escape")), intents::ShellEvent(intents::ScrollCaptureEscape{}));
}

TEST(NativeShellShortcuts, WithoutAHotKeyServiceNothingIsRegistered) {
  NativeShell shell(nullptr, {});
  test::StderrCapture capture;
  shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}});
  shell.set_prerecording_escape(true);
  shell.set_scroll_capture_keys(true);
  EXPECT_EQ(capture.text(), "");
  EXPECT_TRUE(shell.registered_hotkeys().empty());
  EXPECT_EQ(shell.route_hotkey(hotkey_id("Ctrl+Shift+4")), std::nullopt);
}

TEST(NativeShellShortcuts, DroppingTheShellReleasesEveryKey) {
  auto log = std::make_shared<ScriptedService::Log>();
  {
    NativeShell shell(std::make_unique<ScriptedService>(log), {});
    shell.register_shortcuts({{"Ctrl+Shift+4", "capture-area"}});
    shell.set_scroll_capture_keys(true);
  }
  EXPECT_TRUE(log->held.empty());
}

TEST(IntentLogName, IdsReadAsCamelCase) {
  EXPECT_EQ(intent_log_name("capture-area"), "CaptureArea");
  EXPECT_EQ(intent_log_name("open-clipboard-in-editor"), "OpenClipboardInEditor");
  EXPECT_EQ(intent_log_name("history"), "History");
}

// The tray icon record, on the offscreen toolkit (no tray to show it in).
state::ShellSnapshot snapshot(bool dark, bool recording, bool hidden = false) {
  state::ShellSnapshot s;
  s.dark = dark;
  s.recording = recording;
  s.tray_icon_hidden = hidden;
  return s;
}

TEST(NativeShellTray, TrayUpdatesCreateTheIconThenFollowTheState) {
  test::qt_app();
  Fixture f;
  f.shell.update_tray(snapshot(false, false));
  auto* item = f.shell.status_item();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->native()->toolTip(), "Marvokel");
  EXPECT_TRUE(item->native()->isVisible());

  f.shell.update_tray(snapshot(true, true));
  EXPECT_EQ(f.shell.status_item(), item);  // updated, not made again
  EXPECT_EQ(item->native()->toolTip(), "Click to stop recording");
  f.shell.update_tray(snapshot(true, false));
  EXPECT_EQ(item->native()->toolTip(), "Marvokel");
}

TEST(NativeShellTray, AHiddenIconStaysHiddenThroughTrayUpdates) {
  test::qt_app();
  Fixture f;
  f.shell.update_tray(snapshot(false, false));
  f.shell.set_tray_visible(false);
  EXPECT_EQ(f.shell.status_item(), nullptr);
  // A settings change or update check while the setting says hidden.
  f.shell.update_tray(snapshot(false, false, /*hidden=*/true));
  EXPECT_EQ(f.shell.status_item(), nullptr);
  f.shell.set_tray_visible(true);  // no record: nothing to bring back
  EXPECT_EQ(f.shell.status_item(), nullptr);
  // A later launch sets the setting back and re-applies.
  f.shell.update_tray(snapshot(false, false, /*hidden=*/false));
  ASSERT_NE(f.shell.status_item(), nullptr);
  EXPECT_TRUE(f.shell.status_item()->native()->isVisible());
}

TEST(NativeShellTray, StatusItemIdsCountUpWithinTheProcess) {
  test::qt_app();
  const std::string prefix = std::to_string(::getpid()) + "-";
  const std::string first = tray_menu::next_status_item_id();
  const std::string second = tray_menu::next_status_item_id();
  ASSERT_TRUE(first.starts_with(prefix));
  ASSERT_TRUE(second.starts_with(prefix));
  EXPECT_EQ(std::stoul(second.substr(prefix.size())), std::stoul(first.substr(prefix.size())) + 1);
}

}  // namespace
}  // namespace marvokel::hotkeys
