#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/config/WallpaperConfig.h"
#include "common/json/JsonFwd.h"

// The backdrop behind an edited screenshot, kept in points. It is stored with
// the editor state of a history entry under "wallpaper" and shares its
// gradient and frame records with the saved presets of the settings.
namespace marvokel::project {

using GradientOption = config::GradientOption;
using WindowFrameSettings = config::WindowFrameSettings;

inline constexpr std::string_view kDefaultAspectRatio = "auto";

struct WallpaperSettings {
  std::optional<GradientOption> gradient;
  std::optional<std::string> background_image;
  double background_blur = 0;
  double noise = 0;
  double padding = 0;
  double inset = 0;
  double corners = 0;
  double shadow = 0;
  double spacing = 0;
  WindowFrameSettings window_frame;
  bool balance = false;
  std::string aspect_ratio{kDefaultAspectRatio};

  // Lenient: unknown keys skipped, missing keys take the defaults above; a
  // value of the wrong type (null only where the record allows it) fails the
  // whole record.
  static std::expected<WallpaperSettings, std::string> deserialize(const json::Json& value);
  // Every key in stored order; an absent gradient or image is left out.
  json::Json serialize() const;

  bool operator==(const WallpaperSettings&) const = default;
};

// Null gives none; "id" is required, "colors" defaults to empty, "angle" to 0.
std::expected<std::optional<GradientOption>, std::string> deserialize_gradient_option(const json::Json& value);
json::Json serialize_gradient_option(const GradientOption& gradient);

// "style" defaults to "none"; null is an error.
std::expected<WindowFrameSettings, std::string> deserialize_window_frame(const json::Json& value);
json::Json serialize_window_frame(const WindowFrameSettings& frame);

}  // namespace marvokel::project
