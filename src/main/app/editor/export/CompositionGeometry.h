#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/WallpaperConfig.h"
#include "app/render/CanvasShadow.h"
#include "app/render/ColorF.h"
#include "app/render/ColorDetection.h"
#include "app/util/Rounding.h"
#include "app/video/project/WallpaperSettings.h"

// Geometry of a composed screenshot (padding, inset, frame bar, aspect
// ratio), its shadow, the predicates that choose a composition path and the
// edits of wallpaper settings shared by the canvas, the stage and the export.
namespace marvokel::window {

using project::WallpaperSettings;

struct OuterGeometry {
  double width = 0, height = 0;
  double image_x = 0, image_y = 0;
  double image_width = 0, image_height = 0;  // the image with its frame bar
};

// Whether the frame style names one of the four window-frame themes.
bool names_frame_theme(std::string_view style);
// 28 × scale rounded when the style names a theme, else 0.
double frame_bar_height(std::string_view style, double scale);

OuterGeometry compose_outer_size(const WallpaperSettings& settings, bool layered, double content_width,
                                 double content_height, double scale);

// The content insets in the order left, top, right, bottom.
struct InsetRecord {
  float left = 0, top = 0, right = 0, bottom = 0;
};
struct SizeF {
  double width = 0, height = 0;
  bool operator==(const SizeF&) const = default;
};
SizeF offset_by_inset(const std::optional<InsetRecord>& insets, bool keep, SizeF size);

double effective_scale(double width, double height, double display_scale);
inline double effective_pixel_scale(double width, double height, double display_scale) {
  return effective_scale(width, height, display_scale);
}

std::optional<canvas::CanvasShadow> shadow_params(double shadow);
std::optional<canvas::CanvasShadow> shadow_params_scaled(double shadow, double scale);
canvas::ColorF scale_color_alpha(canvas::ColorF color, double factor);

bool wallpaper_needs_backdrop(const WallpaperSettings& settings, bool layered);
bool wallpaper_frame_check(const WallpaperSettings& settings, bool flag);
bool uses_theme_frame_path(const WallpaperSettings& settings, bool layered);
// None when not wanted; the known insets when given; else detected on the
// premultiplied buffer.
std::optional<color_detection::EdgeInsets> content_insets_if(
    bool wanted, const std::optional<std::optional<color_detection::EdgeInsets>>& computed,
    const color_detection::ImageView& buffer);

// Whether the screenshot is shown on a backdrop at all; `skip_inset` is set
// when layers are attached.
bool has_backdrop(const WallpaperSettings& settings, bool skip_inset);
bool has_backdrop_or(const WallpaperSettings& settings, bool force);
// Whether annotations go onto the composed canvas instead of the screenshot.
bool needs_frame_layer(const WallpaperSettings& settings, std::size_t layer_count);

void set_wallpaper_gradient(WallpaperSettings& settings, std::optional<config::GradientOption> gradient);
void set_wallpaper_image(WallpaperSettings& settings, std::optional<std::string> source);
void apply_wallpaper_preset(WallpaperSettings& settings, const config::WallpaperPreset& preset);
// Padding, corners, inset and spacing × k rounded; blur × k; noise and shadow kept.
WallpaperSettings scaled_wallpaper(const WallpaperSettings& settings, double k);
// The name the editor window uses for the same scaling.
inline WallpaperSettings scale_wallpaper(const WallpaperSettings& settings, double k) {
  return scaled_wallpaper(settings, k);
}
std::optional<std::string> non_empty_trimmed(std::string_view text);
std::string default_window_frame();
std::string default_aspect_ratio();

std::string format_number_label(std::string_view style, double value);
std::string number_style_sample(std::string_view style);

}  // namespace marvokel::window
