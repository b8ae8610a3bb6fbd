#include <filesystem>

#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsTestSupport.h"
#include "common/files/FileIo.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::config {
namespace {

using test::read_ok;

std::string golden_default() {
  auto bytes = files::read_file(std::filesystem::path(MARVOKEL_FIXTURES_DIR) / "config" / "default-config.json");
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

// A record with every optional value present and nothing at its default.
SettingsConfig everything_set() {
  SettingsConfig r;
  r.appearance = {"solarized", "ocean"};
  r.general = {false, true, true, false};
  r.screenshot.format = "jpeg";
  r.screenshot.freeze_screen = false;
  r.shortcuts.history = "CommandOrControl+H";
  r.shortcuts.video_editor_sidebar.first_frame = "1";
  r.editor.stroke_width = 2.5;
  r.editor.last_tool = "crop";
  r.wallpaper.custom_backgrounds = {{"bg1", GradientOption{"g1", {"#000", "#fff"}, 45}},
                                    {"bg2", ImageBackgroundData{"file:///a b/c.png"}}};
  WallpaperPreset preset{"p1", "Mine", GradientOption{"g2", {"#123"}, 90}, "/img.png", 4.5, 0.25, 10, 12, 3, 8,
                         WindowFrameSettings{"macos"}};
  WallpaperPreset bare;
  bare.id = "p2";
  bare.name = "Bare";
  r.wallpaper.presets = {preset, bare};
  r.wallpaper.custom_gradients = std::vector<CustomGradient>{{{"", {"red"}, 90}, "Sunset"}};
  r.wallpaper.default_preset_id = "p1";
  r.history.max_items = 30;
  r.onboarding.completed = true;
  r.cloud.enabled = true;
  r.cloud.active_provider = "rest";
  r.cloud.s3.bucket = "bucket";
  r.cloud.rest.url = "https://up.example/x";
  r.cloud.rest.headers = {{"X-A", ""}, {"X-B", ""}};
  r.recording.frame_rate = 4294967295u;
  r.recording.start_delay = 5;
  r.recording.selected_mic_id = "mic";
  r.recording.selected_mic_name = "Mic \"1\"";
  r.recording.camera.position = CameraPosition{100, -3.5};
  r.recording.camera.selected_device_id = "/dev/video0";
  r.recording.ios_device = IosDeviceSettings{"ios", std::nullopt};
  r.storage.naming_pattern = "";
  r.save_locations.video = "/home/u/Videos";
  r.preview.display_id = -9223372036854775807 - 1;
  r.preview.corner = "top-left";
  r.all_in_one.last_area = AllInOneLastArea{1, 2, 3.25, 4};
  r.all_in_one.last_targets.record = "window";
  r.all_in_one.recording.mic_enabled = true;
  r.scroll_capture = {"fast", 1e5};
  return r;
}

TEST(SettingsModel, DefaultRecordIsWrittenByteForByteAsTheGoldenFile) {
  const std::string golden = golden_default();
  EXPECT_EQ(SettingsConfig::serialize(SettingsConfig::defaults()), golden);
  EXPECT_EQ(read_ok(golden), SettingsConfig::defaults());
}

TEST(SettingsModel, WriteThenReadGivesTheSameRecordAndTheSameBytesAgain) {
  for (const SettingsConfig& record : {SettingsConfig::defaults(), everything_set()}) {
    const std::string first = SettingsConfig::serialize(record);
    const SettingsConfig back = read_ok(first);
    EXPECT_EQ(back, record);
    EXPECT_EQ(SettingsConfig::serialize(back), first);
  }
}

TEST(SettingsModel, PythonReadsWhatWeWrite) {
  marvokel::test::TempTree dir;
  int n = 0;
  for (const SettingsConfig& record : {SettingsConfig::defaults(), everything_set()}) {
    const auto file = dir.root() / ("c" + std::to_string(n++) + ".json");
    ASSERT_TRUE(files::write_new_file(file, SettingsConfig::serialize(record)));
    EXPECT_TRUE(test::python_reads(file.string())) << file;
  }
}

TEST(SettingsModel, OneBadValueRejectsTheWholeDocument) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"only white space", " \n"},
      {"text after the document", R"({} x)"},
      {"not an object", R"([])"},
      {"duplicate top-level key", R"({"general": {}, "general": {}})"},
      {"duplicate key in a section", R"({"general": {"startOnLogin": true, "startOnLogin": false}})"},
      {"section as null", R"({"general": null})"},
      {"section as boolean", R"({"preview": true})"},
      {"section as number", R"({"history": 3})"},
      {"section as string", R"({"onboarding": "x"})"},
      {"section as array", R"({"storage": []})"},
      {"string for a boolean", R"({"general": {"startOnLogin": "false"}})"},
      {"null for a boolean", R"({"screenshot": {"freezeScreen": null}})"},
      {"null for a text", R"({"appearance": {"mode": null}})"},
      {"string for a number", R"({"history": {"maxItems": "50"}})"},
      {"fractional display id", R"({"preview": {"displayId": 1.5}})"},
      {"whole float display id", R"({"preview": {"displayId": 1.0}})"},
      {"display id as string", R"({"preview": {"displayId": "1"}})"},
      {"display id beyond 64 bits", R"({"preview": {"displayId": 9223372036854775808}})"},
      {"frame rate 60.0", R"({"recording": {"frameRate": 60.0}})"},
      {"negative frame rate", R"({"recording": {"frameRate": -1}})"},
      {"frame rate beyond 32 bits", R"({"recording": {"frameRate": 4294967296}})"},
      {"camera null", R"({"recording": {"camera": null}})"},
      {"text background as string", R"({"editor": {"textBackground": "true"}})"},
      {"shortcut null", R"({"shortcuts": {"history": null}})"},
      {"shortcut number", R"({"shortcuts": {"history": 1}})"},
      {"duplicate key in shortcuts", R"({"shortcuts": {"history": "a", "history": "b"}})"},
      {"headers as object", R"({"cloud": {"rest": {"headers": {}}}})"},
      {"headers null", R"({"cloud": {"rest": {"headers": null}}})"},
      {"unknown custom background type", R"({"wallpaper": {"customBackgrounds": [{"type": "video", "data": {}}]}})"},
      {"custom background without data", R"({"wallpaper": {"customBackgrounds": [{"id": "a", "type": "image"}]}})"},
      {"presets null", R"({"wallpaper": {"presets": null}})"},
      {"preset padding null", R"({"wallpaper": {"presets": [{"padding": null}]}})"},
      {"invalid UTF-8", "{\"appearance\": {\"mode\": \"\xFF\"}}"},
  };
  for (const auto& c : cases) {
    auto record = SettingsConfig::deserialize(c.text);
    ASSERT_FALSE(record) << c.name;
    EXPECT_FALSE(record.error().empty()) << c.name;
  }
}

TEST(SettingsModel, UnknownKeysAreSkippedAndMissingOnesTakeDefaults) {
  const SettingsConfig r = read_ok(R"({
    "future": {"x": [1, {"y": null}]},
    "General": {"startOnLogin": false},
    "general": {"startOnLogin": false, "brandNew": "x"},
    "history": {"maxItems": 30}
  })");
  SettingsConfig expected;
  expected.general.start_on_login = false;
  expected.history.max_items = 30;
  EXPECT_EQ(r, expected);

  const std::string written = SettingsConfig::serialize(r);
  EXPECT_EQ(written.find("future"), std::string::npos);
  EXPECT_EQ(written.find("General"), std::string::npos);
  EXPECT_EQ(written.find("brandNew"), std::string::npos);
  EXPECT_NE(written.find("\"maxItems\": 30.0"), std::string::npos);
}

}  // namespace
}  // namespace marvokel::config
