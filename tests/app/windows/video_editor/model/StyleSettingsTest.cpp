#include <gtest/gtest.h>

#include "app/windows/video_editor/model/StyleSettings.h"

namespace marvokel::model {
namespace {

using json::Json;

TEST(StyleSettings, EmptySectionsGiveTheDefaultRecords) {
  EXPECT_EQ(CursorStyle::deserialize(Json::object()).value(), CursorStyle{});
  EXPECT_EQ(CameraStyle::deserialize(Json::object()).value(), CameraStyle{});
  EXPECT_EQ(KeyboardStyle::deserialize(Json::object()).value(), KeyboardStyle{});
  EXPECT_EQ(SubtitleStyle::deserialize(Json::object()).value(), SubtitleStyle{});
  EXPECT_EQ(AudioStyle::deserialize(Json::object()).value(), AudioStyle{});
  EXPECT_EQ(ZoomSettings::deserialize(Json::object()).value(), ZoomSettings{});
  EXPECT_EQ(VideoWallpaperSettings::deserialize(Json::object()).value(), VideoWallpaperSettings{});
  EXPECT_EQ(FirstFrameSettings::deserialize(Json::object()).value(), FirstFrameSettings{});
  EXPECT_EQ(ExportSettings::deserialize(Json::object()).value(), ExportSettings{});
  EXPECT_EQ(EditorUiState::deserialize(Json::object()).value(), EditorUiState{});
}

TEST(StyleSettings, SectionsReadByPositionAndRoundTrip) {
  auto keyboard = KeyboardStyle::deserialize(Json::parse(R"([true, 2, "top"])"));
  ASSERT_TRUE(keyboard) << keyboard.error();
  EXPECT_TRUE(keyboard->visible);
  EXPECT_EQ(keyboard->display_duration, 2.0);
  EXPECT_EQ(keyboard->position, "top");
  EXPECT_EQ(keyboard->font_size, "medium");

  VideoWallpaperSettings wallpaper;
  wallpaper.enabled = true;
  wallpaper.gradient = Json::parse(R"({"id": "ocean", "colors": [], "angle": 0.0})");
  wallpaper.background_image = "/pictures/a.png";
  wallpaper.padding = 50;
  EXPECT_EQ(VideoWallpaperSettings::deserialize(wallpaper.serialize()).value(), wallpaper);
}

TEST(ExportSettingsNormalize, CoercesEveryChoiceIntoItsFormatsSet) {
  struct Case {
    ExportSettings in;
    ExportSettings out;
  } cases[] = {
      {{"GIF", "720p", "studio", "20", false}, {"mp4", "720p", "studio", "20", false}},
      {{"gif", "4k", "studio", "60", true}, {"gif", "720p", "studio", "20", true}},
      {{"gif", "original", "Studio", "30", true}, {"gif", "720p", "web", "30", true}},
      {{"gif", "", "web-low", "10", true}, {"gif", "720p", "web-low", "10", true}},
      {{"mp4", "1080p", "Studio", "15", true}, {"mp4", "1080p", "studio", "30", true}},
      {{"mp4", "8k", "social", "30.0", true}, {"mp4", "4k", "social", "30", true}},
      {{"mp4", "original", "web", "60", true}, {"mp4", "original", "web", "60", true}},
  };
  for (const auto& c : cases) {
    ExportSettings s = c.in;
    ExportSettings::normalize(s);
    EXPECT_EQ(s, c.out) << c.in.format << " " << c.in.resolution << " " << c.in.quality_preset << " "
                        << c.in.frame_rate;
  }
}

TEST(ExportSettingsNormalize, AFormatSwitchTakesTheWholePreset) {
  ExportSettings s{"mp4", "1080p", "social", "60", true};
  s.format = "gif";
  ExportSettings::apply_preset(s);
  ExportSettings::normalize(s);
  EXPECT_EQ(s, (ExportSettings{"gif", "720p", "web", "20", true}));
  s.format = "mp4";
  ExportSettings::apply_preset(s);
  ExportSettings::normalize(s);
  EXPECT_EQ(s, (ExportSettings{"mp4", "4k", "studio", "30", true}));

  EXPECT_EQ(ExportSettings::preset_for_format("gif").frame_rate, "20");
  EXPECT_EQ(ExportSettings::preset_for_format("GIF").frame_rate, "30");
  EXPECT_EQ(export_choice_label("web-low"), "Web (Low)");
  EXPECT_EQ(export_choice_label("social"), "Social Media");
  EXPECT_EQ(export_choice_label("gif"), "GIF");
  EXPECT_FALSE(export_choice_label("720p"));
}

TEST(SliderStep, ExactIdsOnly) {
  struct Case {
    const char* id;
    bool listed;
    double step;
  } cases[] = {{"zoom-level", true, 0.25},         {"cursor-size", true, 5.0},
               {"cursor-blur-strength", true, 0.05}, {"wallpaper-shadow", true, 1.0},
               {"Zoom-level", false, 0.0},          {"zoom-level ", false, 0.0},
               {"", false, 0.0}};
  for (const auto& c : cases) EXPECT_EQ(slider_step(c.id), std::make_pair(c.listed, c.step)) << c.id;
}

}  // namespace
}  // namespace marvokel::model
