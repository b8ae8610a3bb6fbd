// The application state: the tray snapshot, re-applying the settings, one
// settings-window change, remembered device switches, the recording flag and
// the camera-preview position.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/theme/Appearance.h"
#include "app/main/FollowAppearance.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/state/CameraPreviewPosition.h"
#include "app/state/RecordingPhase.h"
#include "app/state/ShellSnapshot.h"
#include "app/theme/Theme.h"
#include "app/windows/registry/WindowRegistry.h"
#include "common/json/Json.h"
#include "support/QtApp.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/RecordingNativeShell.h"

namespace marvokel::state {
namespace {

using config::GlobalShortcut;
using config::SettingsConfig;

// Refuses accessibility and counts the prompts.
class UntrustedPermissions : public Permissions {
 public:
  int prompts = 0;
  bool accessibility_trusted() const override { return false; }
  void prompt_for_accessibility() override { ++prompts; }
  bool screen_capture_allowed() const override { return true; }
};

// An application context with settings loaded from a private folder (the
// writer set to wait long, so nothing is saved behind the test's back).
struct StateFixture {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", tree.root().string()};
  AppContext context;
  test::RecordingNativeShell* shell = nullptr;

  StateFixture() {
    test::qt_app();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
    context.app_state = AppState{nullptr, std::make_shared<config::SettingsHandle>(std::move(*loaded))};
    context.theme.init_provider();
  }
  config::SettingsStore& store() { return *context.app_state->settings->store(); }
  void with_native_shell() {
    auto native = std::make_unique<test::RecordingNativeShell>();
    shell = native.get();
    context.native_shell = std::move(native);
  }
};

TEST(ShellSnapshotTest, AcceleratorsFollowTheSettingsRecordOrder) {
  // Every text distinct, so any two swapped places show.
  SettingsConfig s;
  auto& k = s.shortcuts;
  k.screenshot = {"shot-area", "shot-window", "shot-screen"};
  k.capture_text = "text";
  k.scan_qr_code = "qr";
  k.timer_capture = "timer";
  k.scroll_capture = "scroll";
  k.recording = {"rec-area", "rec-screen", "rec-window"};
  k.history = "history";
  k.all_in_one = "all-in-one";
  k.open_in_editor = "open-in-editor";
  k.clipboard_in_editor = "clipboard";
  k.editor = {"e-pen", "e-highlight", "e-rectangle", "e-circle", "e-line", "e-arrow",
              "e-text", "e-number", "e-redact", "e-select", "e-crop", "e-wallpaper"};
  k.editor_actions.upload_to_cloud = "upload";
  k.video_editor_sidebar = {"v-cursor", "v-zoom", "v-drawing", "v-camera", "v-audio",
                            "v-wallpaper", "v-keyboard", "v-subtitle", "v-first-frame", "v-export"};
  const std::vector<std::string> expected = {
      "shot-area", "shot-window", "shot-screen", "text", "qr", "timer", "scroll", "rec-area", "rec-screen",
      "rec-window", "history", "all-in-one", "open-in-editor", "clipboard", "e-pen", "e-highlight",
      "e-rectangle", "e-circle", "e-line", "e-arrow", "e-text", "e-number", "e-redact", "e-select", "e-crop",
      "e-wallpaper", "upload", "v-cursor", "v-zoom", "v-drawing", "v-camera", "v-audio", "v-wallpaper",
      "v-keyboard", "v-subtitle", "v-first-frame", "v-export"};
  const auto texts = snapshot_accelerators(k);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), expected);
}

TEST(ShellSnapshotTest, UpdateVersionRecordingAndAppearance) {
  SettingsConfig settings;
  settings.appearance.mode = "light";
  update::TraySummary available{update::TraySummary::Kind::Available, "2.4.0", 0};
  update::TraySummary downloading{update::TraySummary::Kind::Downloading, "2.4.0", 40};
  update::TraySummary ready{update::TraySummary::Kind::Ready, "2.5.0", 100};

  auto light = build_snapshot(settings, {available, true, true});
  EXPECT_EQ(light.update_version, "2.4.0");
  EXPECT_TRUE(light.desktop_icons_hidden);
  EXPECT_TRUE(light.recording);
  EXPECT_FALSE(light.dark);

  settings.appearance.mode = "dark";
  auto dark = build_snapshot(settings, {downloading, false, false});
  EXPECT_EQ(dark.update_version, std::nullopt);
  EXPECT_TRUE(dark.dark);
  EXPECT_FALSE(dark.recording);
  EXPECT_EQ(build_snapshot(settings, {ready}).update_version, "2.5.0");
  EXPECT_EQ(build_snapshot(settings, {}).update_version, std::nullopt);
}

TEST(ShortcutBindings, RegistrationOrderWithoutBlankTexts) {
  SettingsConfig s;
  s.shortcuts.screenshot = {"Ctrl+4", " \t ", "Ctrl+3"};
  s.shortcuts.all_in_one = "";
  s.shortcuts.history = "Ctrl+H";
  s.shortcuts.recording = {"Ctrl+Alt+A", "", "Ctrl+Alt+W"};
  EXPECT_EQ(shortcut_bindings(s), (std::vector<GlobalShortcut>{{"Ctrl+4", "capture-area"},
                                                                {"Ctrl+3", "capture-screen"},
                                                                {"Ctrl+H", "history"},
                                                                {"Ctrl+Alt+A", "record-area"},
                                                                {"Ctrl+Alt+W", "record-window"}}));
}

TEST(ApplySettings, DoesNothingBeforeTheNativeShellThenUpdatesTrayAndShortcuts) {
  StateFixture f;
  apply_settings(f.context);  // no native shell yet: nothing to reach

  f.with_native_shell();
  f.store().update([](SettingsConfig& s) {
    s.shortcuts.history = "Ctrl+Shift+H";
    s.appearance.mode = "light";
  });
  f.context.update_state->set_tray_summary(update::TraySummary{update::TraySummary::Kind::Available, "3.0.0", 0});
  apply_settings(f.context);
  EXPECT_EQ(f.shell->calls, (std::vector<std::string>{"tray", "shortcuts"}));
  ASSERT_FALSE(f.shell->snapshots.empty());
  EXPECT_EQ(f.shell->snapshots.back().accelerators[10], "Ctrl+Shift+H");
  EXPECT_EQ(f.shell->snapshots.back().update_version, "3.0.0");
  EXPECT_FALSE(f.shell->snapshots.back().dark);
  EXPECT_EQ(f.shell->last_bindings, shortcut_bindings(f.store().snapshot()));
}

TEST(ChangeSetting, AnOptionNeedingAccessibilityWithoutTrustOnlyPrompts) {
  StateFixture f;
  f.with_native_shell();
  auto permissions = std::make_unique<UntrustedPermissions>();
  auto* untrusted = permissions.get();
  f.context.permissions = std::move(permissions);
  const SettingDescriptor hide_icons{[](SettingsConfig& s, bool on) { s.screenshot.hide_desktop_icons = on; }, true};

  SettingsConfig window_copy = f.store().snapshot();
  const auto changes = f.store().changes();
  change_setting(hide_icons, true, window_copy, f.context);
  EXPECT_EQ(untrusted->prompts, 1);
  EXPECT_EQ(f.store().changes(), changes);
  EXPECT_FALSE(f.store().snapshot().screenshot.hide_desktop_icons);
  EXPECT_TRUE(f.shell->calls.empty());

  // Turning it off needs no permission.
  f.store().update([](SettingsConfig& s) { s.screenshot.hide_desktop_icons = true; });
  change_setting(hide_icons, false, window_copy, f.context);
  EXPECT_EQ(untrusted->prompts, 1);
  EXPECT_FALSE(f.store().snapshot().screenshot.hide_desktop_icons);
  EXPECT_FALSE(window_copy.screenshot.hide_desktop_icons);
}

TEST(ChangeSetting, GoesThroughTheStoreRefreshesTheCopyAndFollowsTheAppearance) {
  StateFixture f;
  f.with_native_shell();
  f.store().update([](SettingsConfig& s) { s.appearance.mode = "dark"; });
  theme::install(f.context.theme, theme::kDark, "default");

  SettingsConfig window_copy;  // stale
  const auto changes = f.store().changes();
  change_setting({[](SettingsConfig& s, bool) { s.general.play_sound_on_screenshot = true; }}, true, window_copy,
                 f.context);
  EXPECT_EQ(f.store().changes(), changes + 1);
  EXPECT_EQ(window_copy, f.store().snapshot());
  EXPECT_EQ(f.shell->calls, (std::vector<std::string>{"tray", "shortcuts"}));
  EXPECT_EQ(theme::current_mode(f.context.theme), theme::kDark);

  change_setting({[](SettingsConfig& s, bool on) { s.appearance.mode = on ? "light" : "dark"; }}, true, window_copy,
                 f.context);
  EXPECT_EQ(theme::current_mode(f.context.theme), theme::kLight);
  EXPECT_TRUE(!f.shell->snapshots.empty() && !f.shell->snapshots.back().dark);
}

TEST(ChangeSetting, WhatTheAppKeepsOfTheOldValuesFollowsTheChange) {
  // A changed corner closes the open preview (the next opens in the new
  // corner); changed shortcuts rebuild the in-app key bindings; anything
  // else reaches the app through apply_settings alone.
  struct Case {
    const char* what;
    std::function<void(SettingsConfig&)> edit;
    bool preview_closed;
    bool keys_rebuilt;
  };
  const std::vector<Case> cases = {
      {"corner", [](SettingsConfig& s) { s.preview.corner = "top-left"; }, true, false},
      {"corner unchanged", [](SettingsConfig& s) { s.preview.corner = s.preview.corner; }, false, false},
      {"editor pen key", [](SettingsConfig& s) { s.shortcuts.editor.pen = "Q"; }, false, true},
      {"global shortcut", [](SettingsConfig& s) { s.shortcuts.history = "Ctrl+Alt+H"; }, false, true},
      {"capture sound", [](SettingsConfig& s) { s.general.play_sound_on_screenshot = false; }, false, false},
  };
  for (const Case& c : cases) {
    StateFixture f;
    f.with_native_shell();
    auto* preview = new QWidget;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    QPointer<QWidget> alive(preview);
    registry::register_window(registry::WindowKind::CapturePreview, preview);

    SettingsConfig window_copy;
    change_setting(c.edit, window_copy, f.context);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_copy, f.store().snapshot()) << c.what;
    EXPECT_EQ(f.shell->calls, (std::vector<std::string>{"tray", "shortcuts"})) << c.what;
    EXPECT_EQ(registry::is_open(registry::WindowKind::CapturePreview), !c.preview_closed) << c.what;
    EXPECT_EQ(alive.isNull(), c.preview_closed) << c.what;
    EXPECT_EQ(f.context.keymap != nullptr, c.keys_rebuilt) << c.what;
    delete alive.data();
  }
}

TEST(FollowSystemAppearance, OnlyAModeThatFollowsTheSystemChangesTheTheme) {
  StateFixture f;
  f.with_native_shell();
  f.store().update([](SettingsConfig& s) { s.appearance.mode = "system"; });
  theme::install(f.context.theme, theme::kLight, "default");

  main::follow_system_appearance(f.context, theme::kLight);  // already light
  EXPECT_TRUE(f.shell->calls.empty());
  main::follow_system_appearance(f.context, theme::kDark);
  EXPECT_EQ(theme::current_mode(f.context.theme), theme::kDark);
  EXPECT_EQ(f.shell->calls, (std::vector<std::string>{"tray", "shortcuts"}));

  // An explicit mode stays whatever the desktop does.
  f.store().update([](SettingsConfig& s) { s.appearance.mode = "dark"; });
  main::follow_system_appearance(f.context, theme::kLight);
  EXPECT_EQ(theme::current_mode(f.context.theme), theme::kDark);
  EXPECT_EQ(f.shell->calls.size(), 2u);
}

TEST(RememberDeviceToggle, WritesTheChosenFieldOnlyWhenAllowed) {
  struct Case {
    bool skip, all_in_one, remember;
    RecordingDevice device;
    std::function<bool(const SettingsConfig&)> field;  // the field that must become true
  };
  const std::vector<Case> cases = {
      {false, false, true, RecordingDevice::Microphone, [](auto& s) { return s.recording.mic_enabled; }},
      {false, false, false, RecordingDevice::Camera, [](auto& s) { return s.recording.camera.enabled; }},
      {false, true, true, RecordingDevice::Microphone, [](auto& s) { return s.all_in_one.recording.mic_enabled; }},
      {false, true, true, RecordingDevice::Camera, [](auto& s) { return s.all_in_one.recording.camera_enabled; }},
  };
  for (const auto& c : cases) {
    StateFixture f;
    f.store().update([&](SettingsConfig& s) {
      s.all_in_one.remember_choices = c.remember;
      s.recording.mic_enabled = s.recording.camera.enabled = false;
      s.all_in_one.recording.mic_enabled = s.all_in_one.recording.camera_enabled = false;
    });
    const SettingsConfig before = f.store().snapshot();
    remember_device_toggle(c.skip, c.all_in_one, c.device, true, f.context);
    EXPECT_TRUE(c.field(f.store().snapshot())) << static_cast<int>(c.device) << " all-in-one " << c.all_in_one;
    // Nothing but that field changed.
    SettingsConfig reverted = f.store().snapshot();
    reverted.recording.mic_enabled = before.recording.mic_enabled;
    reverted.recording.camera.enabled = before.recording.camera.enabled;
    reverted.all_in_one.recording = before.all_in_one.recording;
    EXPECT_EQ(reverted, before);
  }

  // Skipped, or an all-in-one recording whose choices are not remembered: unchanged.
  for (const auto& [skip, all_in_one] : {std::pair{true, false}, std::pair{false, true}}) {
    StateFixture f;
    f.store().update([](SettingsConfig& s) { s.all_in_one.remember_choices = false; });
    const SettingsConfig before = f.store().snapshot();
    const auto changes = f.store().changes();
    remember_device_toggle(skip, all_in_one, RecordingDevice::Microphone, !before.recording.mic_enabled, f.context);
    EXPECT_EQ(f.store().snapshot(), before);
    EXPECT_EQ(f.store().changes(), changes);
  }
}

TEST(RecordingPhase, OnlyPhasesOneToFourAreRecording) {
  for (int phase : {0, 5, 6, 200, 255}) EXPECT_FALSE(is_recording(static_cast<std::uint8_t>(phase))) << phase;
  for (int phase : {1, 2, 3, 4}) EXPECT_TRUE(is_recording(static_cast<std::uint8_t>(phase))) << phase;
  recording_phase().store(3);
  EXPECT_TRUE(is_recording());
  recording_phase().store(0);
  EXPECT_FALSE(is_recording());
}

TEST(CameraPreviewMoved, StoresOnlyWellFormedPositionEvents) {
  using json::Json;
  const std::string moved = "camera-preview:position-changed";
  struct Case {
    std::string event;
    std::string data;
    std::optional<PreviewPoint> stored;
  };
  const std::vector<Case> cases = {
      {moved, R"({"x":-20,"y":40})", PreviewPoint{-20, 40}},
      {moved, R"({"x":2147483647,"y":-2147483648})", PreviewPoint{2147483647, -2147483648}},
      {moved, R"({"x":2147483648,"y":0})", std::nullopt},
      {moved, R"({"x":0,"y":-2147483649})", std::nullopt},
      {moved, R"({"x":1.5,"y":2})", std::nullopt},
      {moved, R"({"x":"1","y":2})", std::nullopt},
      {moved, R"({"x":1})", std::nullopt},
      {moved, "null", std::nullopt},
      {"camera-preview:closed", R"({"x":1,"y":2})", std::nullopt},
  };
  for (const auto& c : cases) {
    CameraPreviewPosition slot;
    main::camera_preview_moved(c.event, Json::parse(c.data), slot);
    EXPECT_EQ(slot.get(), c.stored) << c.event << " " << c.data;
  }
}

}  // namespace
}  // namespace marvokel::state

namespace marvokel::state {
namespace {

TEST(DockStateTest, OnlyTheFirstWindowBringsTheAppForwardAndClosesAreForgotten) {
  test::qt_app();
  AppContext context;
  int activations = 0;
  context.actions.activate = [&] { ++activations; };
  QWidget first, second;
  first.show();
  second.show();

  DockState::show_for_window(&first, context);
  EXPECT_EQ(activations, 1);
  DockState::show_for_window(&second, context);
  DockState::show_for_window(&first, context);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(context.dock->size(), 2u);

  first.close();
  EXPECT_FALSE(context.dock->holds(&first));
  EXPECT_TRUE(context.dock->holds(&second));
  {
    QWidget third;
    DockState::show_for_window(&third, context);  // the set is not empty
    EXPECT_EQ(activations, 1);
  }  // destroyed without a close
  EXPECT_EQ(context.dock->size(), 1u);
  second.close();
  EXPECT_EQ(context.dock->size(), 0u);

  // Empty again: the next window brings the app forward once more.
  QWidget fourth;
  DockState::show_for_window(&fourth, context);
  EXPECT_EQ(activations, 2);
}

TEST(DockStateTest, AWindowOpenedWithoutTheFocusDoesNotTakeItThroughTheDock) {
  test::qt_app();
  AppContext context;
  int activations = 0;
  context.actions.activate = [&] { ++activations; };
  QWidget quiet;
  quiet.setAttribute(Qt::WA_ShowWithoutActivating);
  quiet.show();
  DockState::show_for_window(&quiet, context);
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(context.dock->holds(&quiet));
  quiet.close();
  EXPECT_EQ(context.dock->size(), 0u);
}

// A window that turns its close down (unsaved work, say) stays open.
class KeepsOpen : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(DockStateTest, ARefusedCloseKeepsTheWindowRegistered) {
  test::qt_app();
  AppContext context;
  int activations = 0;
  context.actions.activate = [&] { ++activations; };
  KeepsOpen stubborn;
  stubborn.show();
  DockState::show_for_window(&stubborn, context);
  EXPECT_FALSE(stubborn.close());
  ASSERT_TRUE(stubborn.isVisible());
  EXPECT_TRUE(context.dock->holds(&stubborn));

  // Another window now joins a set that is not empty: no second activation.
  QWidget other;
  other.show();
  DockState::show_for_window(&other, context);
  EXPECT_EQ(activations, 1);

  stubborn.hide();  // closed after all
  EXPECT_FALSE(context.dock->holds(&stubborn));
}

}  // namespace
}  // namespace marvokel::state
