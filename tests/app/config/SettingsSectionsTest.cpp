#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsTestSupport.h"

namespace marvokel::config {
namespace {

using test::read_ok;

bool written_contains(const SettingsConfig& r, std::string_view fragment) {
  return SettingsConfig::serialize(r).find(fragment) != std::string::npos;
}

TEST(ShortcutSettings, SectionDefaultsDifferFromKeyDefaults) {
  // No section: the four default global shortcuts.
  const ShortcutsConfig absent = read_ok("{}").shortcuts;
  EXPECT_EQ(absent.screenshot.area, "CommandOrControl+Shift+4");
  EXPECT_EQ(absent.screenshot.window, "CommandOrControl+Shift+5");
  EXPECT_EQ(absent.screenshot.screen, "CommandOrControl+Shift+3");
  EXPECT_EQ(absent.all_in_one, "CommandOrControl+Shift+S");
  EXPECT_EQ(absent.capture_text, "");
  EXPECT_EQ(absent.recording, RecordingShortcuts{});

  // An empty section: no global shortcut at all, but the in-window keys stay.
  const ShortcutsConfig empty = read_ok(R"({"shortcuts": {}})").shortcuts;
  for (const auto& pair : empty.global_shortcuts()) EXPECT_EQ(pair.accelerator, "") << pair.intent;
  EXPECT_EQ(empty.editor, EditorShortcuts{});
  EXPECT_EQ(empty.editor.pen, "p");
  EXPECT_EQ(empty.video_editor_sidebar.first_frame, "f");
  EXPECT_EQ(empty.editor_actions.upload_to_cloud, "CommandOrControl+Shift+U");
}

TEST(ShortcutSettings, PartialGroupsKeepTheOtherKeysAtTheirKeyDefaults) {
  const ShortcutsConfig s = read_ok(R"({"shortcuts": {
      "screenshot": {"area": "F1"},
      "editor": {"pen": "b"},
      "videoEditorSidebar": {"firstFrame": "9"},
      "allInOne": ""}})")
                                .shortcuts;
  EXPECT_EQ(s.screenshot, (ScreenshotShortcuts{"F1", "", ""}));
  EditorShortcuts editor;
  editor.pen = "b";
  EXPECT_EQ(s.editor, editor);
  EXPECT_EQ(s.video_editor_sidebar, VideoEditorSidebarShortcuts{});  // misspelled key skipped
  EXPECT_EQ(s.all_in_one, "");

  SettingsConfig r;
  r.shortcuts = s;
  EXPECT_TRUE(written_contains(r, "\"first-frame\": \"f\""));
  EXPECT_FALSE(written_contains(r, "firstFrame"));
  EXPECT_TRUE(written_contains(r, "\"allInOne\": \"\""));
}

TEST(ShortcutSettings, GlobalShortcutsComeInRegistrationOrder) {
  ShortcutsConfig s;
  s.recording = {"RA", "RS", "RW"};
  s.history = "H";
  const auto pairs = s.global_shortcuts();
  ASSERT_EQ(pairs.size(), 14u);
  const char* intents[] = {"capture-area",   "capture-window", "capture-screen", "all-in-one",
                           "capture-text",   "scan-qr-code",   "timer-capture",  "scroll-capture",
                           "history",        "open-in-editor", "open-clipboard-in-editor",
                           "record-area",    "record-window",  "record-screen"};
  for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].intent, intents[i]);
  EXPECT_EQ(pairs[0].accelerator, "CommandOrControl+Shift+4");
  EXPECT_EQ(pairs[8].accelerator, "H");
  EXPECT_EQ(pairs[12].accelerator, "RW");
  EXPECT_EQ(pairs[13].accelerator, "RS");
}

TEST(EditorSettings, PartialSectionAndNumberForms) {
  const EditorPreferences e =
      read_ok(R"({"editor": {"arrowStyle": "curved", "strokeWidth": 5, "lastTool": "laser", "fontFamily": "x"}})")
          .editor;
  EditorPreferences expected;
  expected.arrow_style = "curved";
  expected.stroke_width = 5;
  expected.last_tool = "laser";
  EXPECT_EQ(e, expected);
  SettingsConfig r;
  r.editor = e;
  EXPECT_TRUE(written_contains(r, "\"strokeWidth\": 5.0"));
  EXPECT_TRUE(written_contains(r, "\"lastTool\": \"laser\""));
  EXPECT_FALSE(written_contains(r, "fontFamily\""));
}

TEST(RecordingSettings, NestedRecordsDefaultKeyByKey) {
  const SettingsConfig r = read_ok(R"({
    "recording": {"frameRate": 30, "startDelay": 5, "selectedMicId": null,
                  "camera": {"position": {"x": 100}}, "iosDevice": {"name": "Phone"}},
    "allInOne": {"lastTargets": {"screenshot": "screen"}, "recording": {}, "lastArea": null}})");
  EXPECT_EQ(r.recording.frame_rate, 30u);
  EXPECT_EQ(r.recording.start_delay, 5.0);
  EXPECT_FALSE(r.recording.selected_mic_id);
  EXPECT_EQ(r.recording.camera.position, (CameraPosition{100, 0}));
  EXPECT_EQ(r.recording.camera.shape, "rounded");
  EXPECT_EQ(r.recording.ios_device, (IosDeviceSettings{"", "Phone"}));
  EXPECT_EQ(r.all_in_one.last_targets, (AllInOneTargets{"screen", "area"}));
  EXPECT_EQ(r.all_in_one.recording, AllInOneRecordingChoices{});
  EXPECT_FALSE(r.all_in_one.last_area);

  EXPECT_TRUE(written_contains(r, "\"frameRate\": 30,"));
  EXPECT_TRUE(written_contains(r, "\"startDelay\": 5.0,"));
  EXPECT_TRUE(written_contains(r, "\"selectedMicId\": null,"));
  EXPECT_TRUE(written_contains(r, "\"lastArea\": null,"));
}

TEST(RecordingSettings, AllInOneTextsMapExactly) {
  EXPECT_EQ(all_in_one_mode_from_str("record"), AllInOneMode::Record);
  EXPECT_EQ(all_in_one_mode_from_str("ocr"), AllInOneMode::Ocr);
  EXPECT_EQ(all_in_one_mode_from_str("Record"), AllInOneMode::Screenshot);
  EXPECT_EQ(all_in_one_mode_from_str(""), AllInOneMode::Screenshot);
  EXPECT_EQ(capture_target_from_str("window"), CaptureTarget::Window);
  EXPECT_EQ(capture_target_from_str("screen"), CaptureTarget::Screen);
  EXPECT_EQ(capture_target_from_str("Screen"), CaptureTarget::Area);
}

TEST(WallpaperSettings, ReadsVariantsAndOptionalsAsStored) {
  const WallpaperConfig w = read_ok(R"({"wallpaper": {
    "customBackgrounds": [
      {"data": {"colors": ["#000"], "angle": 10}, "type": "gradient", "id": "g", "extra": 1},
      {"type": "image", "data": {}}],
    "presets": [{"id": "p", "name": "n", "windowFrame": {}}, {"id": "q", "name": "m"}],
    "customGradients": [{"angle": 90, "colors": ["a", "b"], "name": "Dusk"}],
    "defaultPresetId": "nowhere"}})")
                                .wallpaper;
  ASSERT_EQ(w.custom_backgrounds.size(), 2u);
  EXPECT_EQ(w.custom_backgrounds[0].kind(), CustomBackgroundKind::Gradient);
  EXPECT_EQ(w.custom_backgrounds[0], (CustomBackground{"g", GradientOption{"", {"#000"}, 10}}));
  EXPECT_EQ(w.custom_backgrounds[1], (CustomBackground{"", ImageBackgroundData{""}}));
  ASSERT_EQ(w.presets.size(), 2u);
  EXPECT_EQ(w.presets[0].window_frame, WindowFrameSettings{"none"});
  WallpaperPreset bare;
  bare.id = "q";
  bare.name = "m";
  EXPECT_EQ(w.presets[1], bare);
  EXPECT_EQ(w.default_preset_id, "nowhere");

  SettingsConfig r;
  r.wallpaper = w;
  EXPECT_TRUE(written_contains(r,
                               "    \"customGradients\": [\n"
                               "      {\n"
                               "        \"id\": \"\",\n"
                               "        \"colors\": [\n"
                               "          \"a\",\n"
                               "          \"b\"\n"
                               "        ],\n"
                               "        \"angle\": 90.0,\n"
                               "        \"name\": \"Dusk\"\n"
                               "      }\n"
                               "    ],\n"));
}

TEST(GeneralSettings, TextsAreKeptAsGivenAndNullMeansAbsent) {
  const SettingsConfig r = read_ok(R"({
    "appearance": {"mode": "sepia"},
    "preview": {"corner": "middle", "displayId": null},
    "onboarding": {},
    "storage": {"namingPattern": ""}})");
  EXPECT_EQ(r.appearance.mode, "sepia");
  EXPECT_EQ(r.preview, (PreviewConfig{std::nullopt, "middle", true, 10}));
  EXPECT_EQ(r.onboarding, (OnboardingConfig{false, false}));
  EXPECT_EQ(r.storage.naming_pattern, "");
  EXPECT_TRUE(written_contains(r, "\"mode\": \"sepia\""));
  EXPECT_TRUE(written_contains(r, "\"namingPattern\": \"\""));
  EXPECT_EQ(read_ok(R"({"preview": {"displayId": 7}})").preview.display_id, 7);
}

}  // namespace
}  // namespace marvokel::config
