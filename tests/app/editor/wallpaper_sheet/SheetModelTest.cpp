// The sheet's texts and choices worked out from the wallpaper and the
// saved presets and backgrounds.
#include "app/editor/wallpaper_sheet/SheetModel.h"

#include <gtest/gtest.h>

namespace marvokel::wallpaper_sheet {
namespace {

config::WallpaperPreset preset(std::string id, std::string name) {
  config::WallpaperPreset p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

config::CustomBackground image_entry(std::string id, std::string url) {
  return {std::move(id), config::ImageBackgroundData{std::move(url)}};
}

config::CustomBackground gradient_entry(std::string id, std::string gradient_id) {
  return {std::move(id), config::GradientOption{std::move(gradient_id), {"#000000", "#ffffff"}, 90}};
}

TEST(SheetModel, SummaryRoundsHalvesAwayFromZero) {
  EXPECT_EQ(preset_summary(12.5, 10.4, 0), "Padding: 13, Corners: 10, Shadow: 0");
  EXPECT_EQ(preset_summary(0.49, 99.5, 300), "Padding: 0, Corners: 100, Shadow: 300");
}

TEST(SheetModel, DefaultPresetIsMarkedAndNamedInTheHint) {
  config::WallpaperConfig config;
  config.presets = {preset("p1", "Soft"), preset("p2", "Bold")};
  EXPECT_EQ(polish_hint(config), "Star a preset to enable Polish on the capture preview.");
  config.default_preset_id = "p9";  // names no preset
  EXPECT_EQ(polish_hint(config), "Star a preset to enable Polish on the capture preview.");
  config.default_preset_id = "p2";
  EXPECT_EQ(polish_hint(config), "Polish on the capture preview copies with \"Bold\".");
  EXPECT_EQ(preset_label(config.presets[0], config.default_preset_id), "Soft");
  EXPECT_EQ(preset_label(config.presets[1], config.default_preset_id), "Bold (default)");
}

TEST(SheetModel, CurrentCustomBackgroundIsTheFirstMatchingEntry) {
  config::WallpaperConfig config;
  config.custom_backgrounds = {image_entry("custom-1", "/pics/a.png"), gradient_entry("custom-2", "custom-2"),
                               gradient_entry("custom-3", "g-inner"), image_entry("custom-4", "/pics/a.png")};
  struct Case {
    std::optional<std::string> gradient_id;
    std::optional<std::string> image;
    std::optional<std::size_t> current;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "/pics/a.png", 0},       // the first of two entries with the URL
      {"custom-2", std::nullopt, 1},          // by entry id
      {"g-inner", std::nullopt, 2},           // by the gradient's own id
      {"sunset", std::nullopt, std::nullopt},  // a built-in gradient
      {std::nullopt, "/pics/other.png", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    project::WallpaperSettings wallpaper;
    if (c.gradient_id) wallpaper.gradient = project::GradientOption{*c.gradient_id, {}, 0};
    wallpaper.background_image = c.image;
    EXPECT_EQ(current_custom_background(wallpaper, config), c.current)
        << c.gradient_id.value_or("-") << " " << c.image.value_or("-");
  }
}

TEST(SheetModel, DesktopTileIsCurrentOnlyForTheDesktopsOwnPicture) {
  config::WallpaperConfig config;
  config.custom_backgrounds = {image_entry("custom-1", "/pics/a.png")};
  const std::string desk = "/usr/share/backgrounds/desk.png";
  const std::optional<std::string> gradient = "ocean";
  struct Case {
    std::optional<std::string> image, desktop_url, gradient_id;
    bool current;
  };
  for (const Case& c : {Case{std::nullopt, desk, std::nullopt, false},
                        Case{desk, desk, std::nullopt, true},
                        // A picture from elsewhere, or before the desktop's lookup answered.
                        Case{"/pics/elsewhere.png", desk, std::nullopt, false},
                        Case{desk, std::nullopt, std::nullopt, false},
                        // A custom image's own tile is current, even when it is the desktop's picture.
                        Case{"/pics/a.png", desk, std::nullopt, false},
                        Case{"/pics/a.png", "/pics/a.png", std::nullopt, false},
                        Case{desk, desk, gradient, false}}) {
    project::WallpaperSettings wallpaper;
    wallpaper.background_image = c.image;
    if (c.gradient_id) wallpaper.gradient = project::GradientOption{*c.gradient_id, {"#0ea5e9", "#2563eb"}, 135};
    EXPECT_EQ(desktop_is_current(wallpaper, config, c.desktop_url), c.current)
        << c.image.value_or("-") << " " << c.desktop_url.value_or("-") << " " << c.gradient_id.value_or("-");
  }
}

TEST(SheetModel, OnlyANameWithTextCanBeSaved) {
  EXPECT_FALSE(preset_name_savable(""));
  EXPECT_FALSE(preset_name_savable(" \t "));
  EXPECT_TRUE(preset_name_savable("  Soft "));
}

}  // namespace
}  // namespace marvokel::wallpaper_sheet
