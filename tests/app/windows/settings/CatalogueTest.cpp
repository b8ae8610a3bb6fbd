// The settings catalogue: every entry edits the field it names and nothing
// else, sits on its page with its control, and the converting accessors,
// predicates and search behave at their edges.
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/windows/settings/Catalogue.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::settings {
namespace {

using config::SettingsConfig;
using P = SettingsPage;

enum Kind { Toggle, Select, Number, Text, Shortcut, Folder, Pattern, Test, Headers, Mic, Camera };

// One entry as the tables give it: what a setter call does, written as a
// direct edit of the record, and the value handed to the setter.
struct Row {
  std::string key;
  P page;
  Kind kind;
  std::function<void(SettingsConfig&)> expected;
  std::string text_value;  // Select, Text, Shortcut
  bool bool_value = false;  // Toggle
  double number_value = 0;  // Number
};

Row toggle(std::string key, P page, std::function<void(SettingsConfig&, bool)> field, bool value) {
  return {key, page, Toggle, [field, value](SettingsConfig& s) { field(s, value); }, {}, value};
}
Row text_row(std::string key, P page, Kind kind, std::function<std::string&(SettingsConfig&)> field,
             std::string value) {
  return {key, page, kind, [field, value](SettingsConfig& s) { field(s) = value; }, value};
}
Row plain(std::string key, P page, Kind kind) { return {key, page, kind, nullptr, {}}; }

#define BOOL(path) [](SettingsConfig& s, bool v) { s.path = v; }
#define STR(path) [](SettingsConfig& s) -> std::string& { return s.path; }

std::vector<Row> expected_rows() {
  const SettingsConfig d;
  return {
      toggle("general.startOnLogin", P::General, BOOL(general.start_on_login), !d.general.start_on_login),
      toggle("general.playSound", P::General, BOOL(general.play_sound_on_screenshot),
             !d.general.play_sound_on_screenshot),
      toggle("general.showDeletionNotifications", P::General, BOOL(general.show_deletion_notifications),
             !d.general.show_deletion_notifications),
      text_row("general.previewCorner", P::General, Select, STR(preview.corner), "top-left"),
      toggle("allInOne.rememberChoices", P::General, BOOL(all_in_one.remember_choices),
             !d.all_in_one.remember_choices),
      toggle("general.previewAutoDismiss", P::General, BOOL(preview.auto_dismiss), !d.preview.auto_dismiss),
      {"general.previewAutoDismissSeconds", P::General, Select,
       [](SettingsConfig& s) { s.preview.auto_dismiss_seconds = 30; }, "30"},
      toggle("general.historyEnabled", P::General, BOOL(history.enabled), !d.history.enabled),
      {"general.historyMaxItems", P::General, Number, [](SettingsConfig& s) { s.history.max_items = 120; }, {}, false,
       120},
      text_row("appearance.mode", P::Appearance, Select, STR(appearance.mode), "light"),
      text_row("appearance.theme", P::Appearance, Select, STR(appearance.theme), "some-theme"),
      toggle("screenshot.autoCopyToClipboard", P::Screenshot, BOOL(screenshot.auto_copy_to_clipboard),
             !d.screenshot.auto_copy_to_clipboard),
      // Switching "Clipboard only" on also switches "Show preview" off.
      {"screenshot.captureToClipboard", P::Screenshot, Toggle,
       [](SettingsConfig& s) {
         s.screenshot.capture_to_clipboard = true;
         s.screenshot.show_preview = false;
       },
       {}, true},
      toggle("screenshot.showPreview", P::Screenshot, BOOL(screenshot.show_preview), !d.screenshot.show_preview),
      toggle("screenshot.hideDesktopIcons", P::Screenshot, BOOL(screenshot.hide_desktop_icons),
             !d.screenshot.hide_desktop_icons),
      toggle("screenshot.freezeScreen", P::Screenshot, BOOL(screenshot.freeze_screen), !d.screenshot.freeze_screen),
      toggle("screenshot.closeOnCopy", P::Screenshot, BOOL(screenshot.close_on_copy), !d.screenshot.close_on_copy),
      toggle("screenshot.closeOnSave", P::Screenshot, BOOL(screenshot.close_on_save), !d.screenshot.close_on_save),
      text_row("screenshot.format", P::Screenshot, Select, STR(screenshot.format), "jpeg"),
      text_row("screenshot.multiImageAttachEdge", P::Screenshot, Select, STR(screenshot.multi_image_attach_edge),
               "bottom"),
      {"recording.frameRate", P::Recording, Select, [](SettingsConfig& s) { s.recording.frame_rate = 144; }, "144"},
      toggle("recording.showPreview", P::Recording, BOOL(recording.show_preview), !d.recording.show_preview),
      {"recording.startDelay", P::Recording, Number, [](SettingsConfig& s) { s.recording.start_delay = 7; }, {}, false,
       7},
      toggle("recording.autoZoom", P::Recording, BOOL(recording.auto_zoom), !d.recording.auto_zoom),
      plain("devices.microphone", P::Devices, Mic),
      plain("devices.camera", P::Devices, Camera),
      plain("storage.namingPattern", P::Storage, Pattern),
      plain("storage.screenshotsPath", P::Storage, Folder),
      plain("storage.recordingsPath", P::Storage, Folder),
      text_row("shortcuts.screenshot.area", P::Shortcuts, Shortcut, STR(shortcuts.screenshot.area), "Alt+1"),
      text_row("shortcuts.screenshot.window", P::Shortcuts, Shortcut, STR(shortcuts.screenshot.window), "Alt+2"),
      text_row("shortcuts.screenshot.screen", P::Shortcuts, Shortcut, STR(shortcuts.screenshot.screen), "Alt+3"),
      text_row("shortcuts.timerCapture", P::Shortcuts, Shortcut, STR(shortcuts.timer_capture), "Alt+4"),
      text_row("shortcuts.recording.area", P::Shortcuts, Shortcut, STR(shortcuts.recording.area), "Alt+5"),
      text_row("shortcuts.recording.window", P::Shortcuts, Shortcut, STR(shortcuts.recording.window), "Alt+6"),
      text_row("shortcuts.recording.screen", P::Shortcuts, Shortcut, STR(shortcuts.recording.screen), "Alt+7"),
      text_row("shortcuts.captureText", P::Shortcuts, Shortcut, STR(shortcuts.capture_text), "Alt+8"),
      text_row("shortcuts.scanQRCode", P::Shortcuts, Shortcut, STR(shortcuts.scan_qr_code), "Alt+9"),
      text_row("shortcuts.history", P::Shortcuts, Shortcut, STR(shortcuts.history), "Alt+H"),
      text_row("shortcuts.allInOne", P::Shortcuts, Shortcut, STR(shortcuts.all_in_one), "Alt+A"),
      text_row("shortcuts.openInEditor", P::Shortcuts, Shortcut, STR(shortcuts.open_in_editor), "Alt+E"),
      text_row("shortcuts.clipboardInEditor", P::Shortcuts, Shortcut, STR(shortcuts.clipboard_in_editor), "Alt+C"),
      text_row("shortcuts.editorActions.uploadToCloud", P::Shortcuts, Shortcut,
               STR(shortcuts.editor_actions.upload_to_cloud), "Alt+U"),
      text_row("shortcuts.editor.pen", P::Shortcuts, Shortcut, STR(shortcuts.editor.pen), "1"),
      text_row("shortcuts.editor.highlight", P::Shortcuts, Shortcut, STR(shortcuts.editor.highlight), "2"),
      text_row("shortcuts.editor.rectangle", P::Shortcuts, Shortcut, STR(shortcuts.editor.rectangle), "3"),
      text_row("shortcuts.editor.circle", P::Shortcuts, Shortcut, STR(shortcuts.editor.circle), "4"),
      text_row("shortcuts.editor.line", P::Shortcuts, Shortcut, STR(shortcuts.editor.line), "5"),
      text_row("shortcuts.editor.arrow", P::Shortcuts, Shortcut, STR(shortcuts.editor.arrow), "6"),
      text_row("shortcuts.editor.text", P::Shortcuts, Shortcut, STR(shortcuts.editor.text), "7"),
      text_row("shortcuts.editor.number", P::Shortcuts, Shortcut, STR(shortcuts.editor.number), "8"),
      text_row("shortcuts.editor.redact", P::Shortcuts, Shortcut, STR(shortcuts.editor.redact), "9"),
      text_row("shortcuts.editor.select", P::Shortcuts, Shortcut, STR(shortcuts.editor.select), "0"),
      text_row("shortcuts.editor.crop", P::Shortcuts, Shortcut, STR(shortcuts.editor.crop), "y"),
      text_row("shortcuts.editor.wallpaper", P::Shortcuts, Shortcut, STR(shortcuts.editor.wallpaper), "u"),
      text_row("shortcuts.videoEditorSidebar.cursor", P::Shortcuts, Shortcut, STR(shortcuts.video_editor_sidebar.cursor),
               "b"),
      text_row("shortcuts.videoEditorSidebar.zoom", P::Shortcuts, Shortcut, STR(shortcuts.video_editor_sidebar.zoom),
               "c"),
      text_row("shortcuts.videoEditorSidebar.drawing", P::Shortcuts, Shortcut,
               STR(shortcuts.video_editor_sidebar.drawing), "g"),
      text_row("shortcuts.videoEditorSidebar.camera", P::Shortcuts, Shortcut, STR(shortcuts.video_editor_sidebar.camera),
               "i"),
      text_row("shortcuts.videoEditorSidebar.audio", P::Shortcuts, Shortcut, STR(shortcuts.video_editor_sidebar.audio),
               "j"),
      text_row("shortcuts.videoEditorSidebar.wallpaper", P::Shortcuts, Shortcut,
               STR(shortcuts.video_editor_sidebar.wallpaper), "l"),
      text_row("shortcuts.videoEditorSidebar.keyboard", P::Shortcuts, Shortcut,
               STR(shortcuts.video_editor_sidebar.keyboard), "n"),
      text_row("shortcuts.videoEditorSidebar.subtitle", P::Shortcuts, Shortcut,
               STR(shortcuts.video_editor_sidebar.subtitle), "o"),
      text_row("shortcuts.videoEditorSidebar.first-frame", P::Shortcuts, Shortcut,
               STR(shortcuts.video_editor_sidebar.first_frame), "p"),
      text_row("shortcuts.videoEditorSidebar.export", P::Shortcuts, Shortcut,
               STR(shortcuts.video_editor_sidebar.export_panel), "r"),
      text_row("cloud.activeProvider", P::Cloud, Select, STR(cloud.active_provider), "rest"),
      toggle("cloud.enabled", P::Cloud, BOOL(cloud.enabled), !d.cloud.enabled),
      plain("cloud.testConnection", P::Cloud, Test),
      text_row("cloud.s3.endpoint", P::Cloud, Text, STR(cloud.s3.endpoint), "http://minio:9000/"),
      text_row("cloud.s3.region", P::Cloud, Text, STR(cloud.s3.region), " auto "),
      text_row("cloud.s3.bucket", P::Cloud, Text, STR(cloud.s3.bucket), "shots"),
      text_row("cloud.s3.accessKeyId", P::Cloud, Text, STR(cloud.s3.access_key_id), "AKID"),
      text_row("cloud.s3.secretAccessKey", P::Cloud, Text, STR(cloud.s3.secret_access_key), "secret"),
      text_row("cloud.s3.pathPrefix", P::Cloud, Text, STR(cloud.s3.path_prefix), "caps/"),
      text_row("cloud.s3.customDomain", P::Cloud, Text, STR(cloud.s3.custom_domain), "https://cdn.test"),
      text_row("cloud.rest.url", P::Cloud, Text, STR(cloud.rest.url), "https://up.test/upload"),
      text_row("cloud.rest.fileFieldName", P::Cloud, Text, STR(cloud.rest.file_field_name), ""),
      plain("cloud.rest.headers", P::Cloud, Headers),
      toggle("cloud.rest.responseIsPlainText", P::Cloud, BOOL(cloud.rest.response_is_plain_text),
             !d.cloud.rest.response_is_plain_text),
      text_row("cloud.rest.responseUrlPath", P::Cloud, Text, STR(cloud.rest.response_url_path), "files[0].url"),
  };
}

#undef BOOL
#undef STR

bool all_capabilities(PlatformCapability) { return true; }

class CatalogueTest : public ::testing::Test {
 protected:
  // startOnLogin's setter writes the autostart entry: keep it in a private folder.
  test::TempTree tree_;
  test::ScopedEnv config_home_{"XDG_CONFIG_HOME", tree_.root().string()};
};

TEST_F(CatalogueTest, EveryEntryEditsExactlyItsFieldFromItsPageAndControl) {
  const auto catalogue = build_catalogue(all_capabilities);
  const auto rows = expected_rows();
  ASSERT_EQ(catalogue.size(), 80u);
  ASSERT_EQ(rows.size(), catalogue.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const SettingDescriptor& entry = catalogue[i];
    SCOPED_TRACE(row.key);
    EXPECT_EQ(entry.key, row.key);
    EXPECT_EQ(entry.page, row.page);
    EXPECT_EQ(static_cast<int>(entry.control.index()), static_cast<int>(row.kind));
    EXPECT_FALSE(entry.title.empty());
    EXPECT_FALSE(entry.description.empty());
    if (!row.expected) continue;

    SettingsConfig changed;
    SettingsConfig wanted;
    row.expected(wanted);
    std::visit(
        [&](const auto& control) {
          using T = std::decay_t<decltype(control)>;
          if constexpr (std::is_same_v<T, ToggleControl>) {
            control.set(changed, row.bool_value);
            EXPECT_EQ(control.get(changed), row.bool_value);
          } else if constexpr (std::is_same_v<T, NumberControl>) {
            control.set(changed, row.number_value);
            EXPECT_EQ(control.get(changed), row.number_value);
          } else if constexpr (std::is_same_v<T, SelectControl> || std::is_same_v<T, TextControl> ||
                               std::is_same_v<T, ShortcutControl>) {
            control.set(changed, row.text_value);
            EXPECT_EQ(control.get(changed), row.text_value);
          } else {
            ADD_FAILURE() << "no accessors expected";
          }
        },
        entry.control);
    EXPECT_TRUE(changed == wanted) << "the setter changed something else";
  }
}

TEST_F(CatalogueTest, KeysAreUniqueAndScrollCaptureHasNoEntry) {
  const auto catalogue = build_catalogue(all_capabilities);
  std::set<std::string_view> keys;
  for (const auto& entry : catalogue) EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
  EXPECT_EQ(find_entry(catalogue, "shortcuts.scrollCapture"), nullptr);
  ASSERT_NE(find_entry(catalogue, "shortcuts.editor.pen"), nullptr);
}

TEST_F(CatalogueTest, SingleKeyShortcutsAreTheEditorToolAndVideoEditorGroups) {
  for (const auto& entry : build_catalogue(all_capabilities)) {
    const auto* shortcut = std::get_if<ShortcutControl>(&entry.control);
    if (!shortcut) continue;
    const bool in_app = entry.group == "Editor Tool Shortcuts" || entry.group == "Video Editor Shortcuts";
    EXPECT_EQ(shortcut->single_key, in_app) << entry.key;
  }
}

TEST_F(CatalogueTest, WithoutScreenRecordingTheRecordingPagesAndShortcutsGo) {
  const auto catalogue = build_catalogue([](PlatformCapability c) { return c != PlatformCapability::ScreenRecording; });
  EXPECT_EQ(catalogue.size(), 80u - 9u);
  for (const auto& entry : catalogue) {
    EXPECT_NE(entry.page, P::Recording);
    EXPECT_NE(entry.page, P::Devices);
    EXPECT_FALSE(entry.key.starts_with("shortcuts.recording.")) << entry.key;
  }
  const auto pages = visible_pages([](PlatformCapability c) { return c != PlatformCapability::ScreenRecording; });
  EXPECT_THAT(pages, ::testing::ElementsAre(P::General, P::Appearance, P::Screenshot, P::Storage, P::Shortcuts,
                                            P::Cloud, P::About));
  EXPECT_EQ(visible_pages(all_capabilities).size(), 9u);
}

const SettingDescriptor& entry_of(const std::vector<SettingDescriptor>& catalogue, std::string_view key) {
  const auto* entry = find_entry(catalogue, key);
  if (!entry) throw std::logic_error("missing entry");
  return *entry;
}

TEST_F(CatalogueTest, ConvertingAccessorsHandleBadAndEdgeValues) {
  const auto catalogue = build_catalogue(all_capabilities);
  const auto& seconds = std::get<SelectControl>(entry_of(catalogue, "general.previewAutoDismissSeconds").control);
  const auto& frame_rate = std::get<SelectControl>(entry_of(catalogue, "recording.frameRate").control);
  const auto& max_items = std::get<NumberControl>(entry_of(catalogue, "general.historyMaxItems").control);

  struct SecondsCase {
    double stored;
    std::string shown;
  };
  for (const auto& c : std::vector<SecondsCase>{{10, "10"}, {7.9, "7"}, {NAN, "0"}, {1e30, "9223372036854775807"}}) {
    SettingsConfig s;
    s.preview.auto_dismiss_seconds = c.stored;
    EXPECT_EQ(seconds.get(s), c.shown) << c.stored;
  }
  struct SetCase {
    std::string text;
    double stored;
  };
  for (const auto& c : std::vector<SetCase>{{"abc", 10}, {"30", 30}, {"", 10}, {"2.5", 2.5}}) {
    SettingsConfig s;
    s.preview.auto_dismiss_seconds = 99;
    seconds.set(s, c.text);
    EXPECT_EQ(s.preview.auto_dismiss_seconds, c.stored) << c.text;
  }

  struct RateCase {
    std::string text;
    std::uint32_t stored;
  };
  for (const auto& c : std::vector<RateCase>{{"+120", 120},
                                             {"", 61},
                                             {"+", 61},
                                             {"-30", 61},
                                             {"120fps", 61},
                                             {"4294967296", 61},
                                             {"4294967295", 4294967295u}}) {
    SettingsConfig s;
    s.recording.frame_rate = 61;
    frame_rate.set(s, c.text);
    EXPECT_EQ(s.recording.frame_rate, c.stored) << c.text;
  }

  struct RoundCase {
    double given;
    double stored;
  };
  for (const auto& c : std::vector<RoundCase>{{14.5, 15}, {14.4, 14}, {-14.5, -15}, {5, 5}, {0.49999999999999994, 0}}) {
    SettingsConfig s;
    max_items.set(s, c.given);
    EXPECT_EQ(s.history.max_items, c.stored) << c.given;
  }
}

TEST_F(CatalogueTest, ClipboardOnlyAndShowPreviewExcludeEachOtherOnlyWhenSwitchedOn) {
  const auto catalogue = build_catalogue(all_capabilities);
  const auto& clipboard = std::get<ToggleControl>(entry_of(catalogue, "screenshot.captureToClipboard").control);
  const auto& preview = std::get<ToggleControl>(entry_of(catalogue, "screenshot.showPreview").control);
  SettingsConfig s;
  s.screenshot.capture_to_clipboard = true;
  s.screenshot.show_preview = false;
  preview.set(s, true);
  EXPECT_FALSE(s.screenshot.capture_to_clipboard);
  preview.set(s, false);
  EXPECT_FALSE(s.screenshot.show_preview);
  EXPECT_FALSE(s.screenshot.capture_to_clipboard);
  s.screenshot.show_preview = true;
  clipboard.set(s, false);
  EXPECT_TRUE(s.screenshot.show_preview);
  clipboard.set(s, true);
  EXPECT_FALSE(s.screenshot.show_preview);
}

TEST_F(CatalogueTest, VisibilityFollowsTheSettingsThatGovernIt) {
  const auto catalogue = build_catalogue(all_capabilities);
  const auto visible = [&](std::string_view key, const SettingsConfig& s) {
    return entry_visible(entry_of(catalogue, key), s, all_capabilities);
  };
  SettingsConfig s;
  s.preview.auto_dismiss = false;
  s.history.enabled = false;
  EXPECT_FALSE(visible("general.previewAutoDismissSeconds", s));
  EXPECT_FALSE(visible("general.historyMaxItems", s));
  s.preview.auto_dismiss = true;
  s.history.enabled = true;
  EXPECT_TRUE(visible("general.previewAutoDismissSeconds", s));
  EXPECT_TRUE(visible("general.historyMaxItems", s));

  const std::vector<std::string_view> s3_rows = {"cloud.s3.endpoint",    "cloud.s3.region",       "cloud.s3.bucket",
                                                 "cloud.s3.accessKeyId", "cloud.s3.secretAccessKey",
                                                 "cloud.s3.pathPrefix",  "cloud.s3.customDomain"};
  const std::vector<std::string_view> rest_rows = {"cloud.rest.url", "cloud.rest.fileFieldName", "cloud.rest.headers",
                                                   "cloud.rest.responseIsPlainText", "cloud.rest.responseUrlPath"};
  for (const std::string provider : {"s3", "rest", "", "S3"}) {
    SettingsConfig c;
    c.cloud.active_provider = provider;
    for (auto key : s3_rows) EXPECT_EQ(visible(key, c), provider == "s3") << key << " with " << provider;
    for (auto key : rest_rows) EXPECT_EQ(visible(key, c), provider == "rest") << key << " with " << provider;
  }
  SettingsConfig rest;
  rest.cloud.active_provider = "rest";
  rest.cloud.rest.response_is_plain_text = true;
  EXPECT_FALSE(visible("cloud.rest.responseUrlPath", rest));

  auto entry = entry_of(catalogue, "shortcuts.screenshot.window");
  EXPECT_FALSE(entry_visible(entry, s, [](PlatformCapability c) { return c != PlatformCapability::WindowCapture; }));
}

TEST_F(CatalogueTest, CloudSwitchIsDisabledWhileTheProviderLacksARequiredField) {
  const auto catalogue = build_catalogue(all_capabilities);
  const auto& enabled = std::get<ToggleControl>(entry_of(catalogue, "cloud.enabled").control);
  ASSERT_NE(enabled.disabled_when, nullptr);
  const auto complete_s3 = [] {
    SettingsConfig s;
    s.cloud.s3 = {"e", "", "b", "id", "secret", "", ""};
    return s;
  };
  struct Case {
    const char* name;
    std::function<void(SettingsConfig&)> edit;
    bool disabled;
  };
  const std::vector<Case> cases = {
      {"complete s3", [](SettingsConfig&) {}, false},
      {"no secret", [](SettingsConfig& s) { s.cloud.s3.secret_access_key.clear(); }, true},
      {"blank secret counts as filled", [](SettingsConfig& s) { s.cloud.s3.secret_access_key = "  "; }, false},
      {"empty provider judged as s3", [](SettingsConfig& s) { s.cloud.active_provider.clear(); }, false},
      {"rest without url", [](SettingsConfig& s) { s.cloud.active_provider = "rest"; }, true},
      {"rest without path",
       [](SettingsConfig& s) {
         s.cloud.active_provider = "rest";
         s.cloud.rest.url = "https://u";
       },
       true},
      {"rest with plain text body",
       [](SettingsConfig& s) {
         s.cloud.active_provider = "rest";
         s.cloud.rest.url = "https://u";
         s.cloud.rest.response_is_plain_text = true;
       },
       false},
  };
  for (const auto& c : cases) {
    SettingsConfig s = complete_s3();
    c.edit(s);
    EXPECT_EQ(enabled.disabled_when(s), c.disabled) << c.name;
  }
}

TEST_F(CatalogueTest, SearchMatchesEveryWordInAnyOrderAndCase) {
  const auto catalogue = build_catalogue(all_capabilities);
  const auto& start = entry_of(catalogue, "general.startOnLogin");
  struct Case {
    std::string query;
    bool matches;
  };
  for (const auto& c : std::vector<Case>{{"login", true},
                                         {"LOGIN START", true},
                                         {"  login\t", true},
                                         {"boot application", true},  // keywords and group
                                         {"login sound", false},
                                         {"logins", false}}) {
    EXPECT_EQ(entry_matches(start, c.query), c.matches) << c.query;
  }
  // Full Unicode lower-casing: an upper-case letter outside ASCII still matches.
  SettingDescriptor umlaut = start;
  umlaut.title = "Größe";
  EXPECT_TRUE(entry_matches(umlaut, "GRÖSSE") || entry_matches(umlaut, "GRÖßE"));
}

}  // namespace
}  // namespace marvokel::settings
