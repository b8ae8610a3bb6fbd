#include <gtest/gtest.h>

#include "app/video/project/WallpaperSettings.h"
#include "common/json/Json.h"

namespace marvokel::project {
namespace {

using json::Json;

std::expected<WallpaperSettings, std::string> read(std::string_view text) {
  auto parsed = json::parse_strict(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return WallpaperSettings::deserialize(parsed.value_or(Json()));
}

TEST(ScreenshotWallpaperSettings, EmptyObjectGivesTheDefaults) {
  auto settings = read("{}");
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_EQ(*settings, WallpaperSettings{});
  EXPECT_FALSE(settings->gradient);
  EXPECT_FALSE(settings->background_image);
  EXPECT_EQ(settings->padding, 0.0);
  EXPECT_EQ(settings->window_frame.style, "none");
  EXPECT_FALSE(settings->balance);
  EXPECT_EQ(settings->aspect_ratio, "auto");
}

TEST(ScreenshotWallpaperSettings, ReadsEveryKeyAndSkipsUnknownOnes) {
  auto settings = read(R"({"gradient":{"id":"sunset","colors":["#f97316","#db2777"],"angle":135,"x":1},
      "backgroundImage":"data:image/png;base64,AA==","backgroundBlur":2.5,"noise":0.1,"padding":12,"inset":3,
      "corners":8,"shadow":40,"spacing":6,"windowFrame":{"style":"macos-dark","other":true},"balance":true,
      "aspectRatio":"16:9","later":[1,2]})");
  ASSERT_TRUE(settings.has_value()) << settings.error();
  ASSERT_TRUE(settings->gradient);
  EXPECT_EQ(settings->gradient->id, "sunset");
  EXPECT_EQ(settings->gradient->colors, (std::vector<std::string>{"#f97316", "#db2777"}));
  EXPECT_EQ(settings->gradient->angle, 135.0);
  EXPECT_EQ(settings->background_image, "data:image/png;base64,AA==");
  EXPECT_EQ(settings->background_blur, 2.5);
  EXPECT_EQ(settings->padding, 12.0);
  EXPECT_EQ(settings->spacing, 6.0);
  EXPECT_EQ(settings->window_frame.style, "macos-dark");
  EXPECT_TRUE(settings->balance);
  EXPECT_EQ(settings->aspect_ratio, "16:9");
}

TEST(ScreenshotWallpaperSettings, NestedRecordDefaultsAndNulls) {
  auto minimal_gradient = read(R"({"gradient":{"id":"g1"}})");
  ASSERT_TRUE(minimal_gradient.has_value()) << minimal_gradient.error();
  EXPECT_TRUE(minimal_gradient->gradient->colors.empty());
  EXPECT_EQ(minimal_gradient->gradient->angle, 0.0);

  auto nulls = read(R"({"gradient":null,"backgroundImage":null,"windowFrame":{}})");
  ASSERT_TRUE(nulls.has_value()) << nulls.error();
  EXPECT_FALSE(nulls->gradient);
  EXPECT_FALSE(nulls->background_image);
  EXPECT_EQ(nulls->window_frame.style, "none");
}

TEST(ScreenshotWallpaperSettings, WrongTypesFailTheWholeRecord) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {R"({"gradient":{"colors":["#fff"]}})", "missing field `id`"},
      {R"({"gradient":{"id":"g","colors":[1]}})", "invalid type: integer `1`, expected a string"},
      {R"({"gradient":"sunset"})", "invalid type: string \"sunset\", expected struct GradientOption"},
      {R"({"windowFrame":null})", "invalid type: null, expected struct WindowFrameSettings"},
      {R"({"windowFrame":{"style":null}})", "invalid type: null, expected a string"},
      {R"({"aspectRatio":null})", "invalid type: null, expected a string"},
      {R"({"padding":"12"})", "invalid type: string \"12\", expected f64"},
      {R"({"padding":null})", "invalid type: null, expected f64"},
      {R"({"balance":1})", "invalid type: integer `1`, expected a boolean"},
      {R"([])", "invalid type: sequence, expected struct WallpaperSettings"},
      {R"(null)", "invalid type: null, expected struct WallpaperSettings"},
  };
  for (const auto& [text, message] : cases) {
    auto settings = read(text);
    ASSERT_FALSE(settings.has_value()) << text;
    EXPECT_EQ(settings.error(), message) << text;
  }
}

TEST(ScreenshotWallpaperSettings, WritesEveryKeyInStoredOrderAndReadsBack) {
  WallpaperSettings settings;
  settings.gradient = GradientOption{"ocean", {"#0ea5e9", "#2563eb"}, 135};
  settings.background_image = "/tmp/x.png";
  settings.padding = 50;
  settings.window_frame.style = "windows-light";
  settings.aspect_ratio = "4:3";
  const Json written = settings.serialize();
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"gradient", "backgroundImage", "backgroundBlur", "noise", "padding",
                                            "inset", "corners", "shadow", "spacing", "windowFrame", "balance",
                                            "aspectRatio"}));
  auto back = WallpaperSettings::deserialize(written);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, settings);

  // Absent optionals are left out, not written as null.
  const Json plain = WallpaperSettings{}.serialize();
  EXPECT_FALSE(plain.contains("gradient"));
  EXPECT_FALSE(plain.contains("backgroundImage"));
  EXPECT_EQ(plain["windowFrame"], Json::parse(R"({"style":"none"})"));
}

}  // namespace
}  // namespace marvokel::project
