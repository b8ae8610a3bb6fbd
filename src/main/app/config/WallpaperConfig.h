#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/config/Defaults.h"
#include "common/json/JsonFwd.h"

// The "wallpaper" section: the screenshot editor's saved backdrops. Values are
// stored unchanged; their meaning belongs to the backdrop renderer.
namespace marvokel::config {

struct GradientOption {
  std::string id;
  std::vector<std::string> colors;
  double angle = 0;
  bool operator==(const GradientOption&) const = default;
};

struct ImageBackgroundData {
  std::string image_url;
  bool operator==(const ImageBackgroundData&) const = default;
};

enum class CustomBackgroundKind { Gradient, Image };

struct CustomBackground {
  std::string id;
  // The kind follows the alternative held: a gradient or an image.
  std::variant<GradientOption, ImageBackgroundData> data;
  CustomBackgroundKind kind() const {
    return std::holds_alternative<GradientOption>(data) ? CustomBackgroundKind::Gradient
                                                        : CustomBackgroundKind::Image;
  }
  bool operator==(const CustomBackground&) const = default;
};

struct WindowFrameSettings {
  std::string style = default_window_frame_style();
  bool operator==(const WindowFrameSettings&) const = default;
};

struct WallpaperPreset {
  std::string id;
  std::string name;
  std::optional<GradientOption> gradient;
  std::optional<std::string> background_image;
  std::optional<double> background_blur;
  std::optional<double> noise;
  double padding = 0;
  double corners = 0;
  double shadow = 0;
  std::optional<double> spacing;
  std::optional<WindowFrameSettings> window_frame;
  bool operator==(const WallpaperPreset&) const = default;
};

struct CustomGradient {
  GradientOption gradient;
  std::string name;
  bool operator==(const CustomGradient&) const = default;
};

struct WallpaperConfig {
  std::vector<CustomBackground> custom_backgrounds;
  std::vector<WallpaperPreset> presets;
  std::optional<std::vector<CustomGradient>> custom_gradients;
  std::optional<std::string> default_preset_id;
  bool operator==(const WallpaperConfig&) const = default;
};

WallpaperConfig read_wallpaper(const json::Json& value);
json::Json write_wallpaper(const WallpaperConfig& section);

}  // namespace marvokel::config
