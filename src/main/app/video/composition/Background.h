#pragma once

#include <QImage>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/render/RasterCanvas.h"
#include "app/windows/video_editor/model/StyleSettings.h"
#include "common/json/JsonFwd.h"

// The bottom of every composed frame: the canvas layout around the recorded
// screen and what is painted behind it (a built-in wallpaper, a linear
// gradient or a background picture). Driven by the project's wallpaper
// section; with wallpaper.enabled false none of it applies.
namespace marvokel::composition {

// Output pixels; the content (screen or whole device frame) sits at
// (content_x, content_y) at its natural size.
struct CanvasLayout {
  double canvas_width = 0;
  double canvas_height = 0;
  double content_x = 0;
  double content_y = 0;
  bool operator==(const CanvasLayout&) const = default;
};

// A drop shadow: black at some alpha, blur, offset_x always 0.
using ShadowParams = canvas::CanvasShadow;

// wallpaper.gradient as read at every frame.
struct WallpaperGradient {
  std::string id;
  std::string name;  // read, not drawn
  std::vector<std::string> colors;
  double angle = 0;  // degrees: 0 runs bottom to top, 90 left to right
  bool operator==(const WallpaperGradient&) const = default;
};

using AspectPair = std::pair<double, double>;

// aspectRatio as {"width": w, "height": h} with two numbers giving a finite
// positive ratio; anything else (null, not an object, zeros, one zero) is none.
std::optional<AspectPair> read_width_height(const model::VideoWallpaperSettings& wallpaper);

// Content plus padding on every side; with an aspect ratio the limiting
// side grows to match it and the content is re-centred. Rounding half away
// from zero.
CanvasLayout layout_canvas(std::optional<AspectPair> aspect, double content_width, double content_height,
                           double padding);

// None at strength 0; else black at alpha min(s / 300, 0.5), blur round(s / 4),
// offset_y round(0.075 s).
std::optional<ShadowParams> shadow_from_strength(double strength);

// The stored gradient: an object read by key or an array by position (id,
// name, colors, angle); a wrong type, a fifth element or any other JSON
// type gives none.
std::optional<WallpaperGradient> parse_wallpaper_gradient(const std::optional<json::Json>& value);

// At least two colours, or an id naming a built-in wallpaper.
bool wallpaper_is_available(const WallpaperGradient& gradient);

// Paints the area (0, 0, width, height): the built-in wallpaper of the id
// rendered at a 4:3 size that covers it (cached process-wide), else the
// linear gradient when there are at least two colours.
void draw_wallpaper(canvas::RasterCanvas& canvas, const WallpaperGradient& gradient, double width, double height);

// The picture scaled to cover (0, 0, width, height) and centred (cropped by
// the canvas, never letterboxed).
void draw_image_cover(canvas::RasterCanvas& canvas, const QImage& picture, canvas::SamplingQuality quality,
                      double width, double height);

// The rendered built-in wallpaper cache: at most two entries after an
// insertion, within a 16 MiB budget, most recently used first.
inline constexpr std::size_t kWallpaperCacheBudget = 16777216;
struct WallpaperCacheStats {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  std::size_t renders = 0;  // renders made since the process started
};
WallpaperCacheStats wallpaper_cache_stats();

}  // namespace marvokel::composition
