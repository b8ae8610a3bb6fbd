#pragma once

#include <QImage>
#include <optional>
#include <string_view>

#include "app/render/CanvasShadow.h"
#include "app/render/RasterCanvas.h"

// Screenshots presented as a window: a rounded body with a title bar, macOS
// traffic lights or Windows caption glyphs, an outline and a drop shadow.
namespace marvokel::window_frame {

// The colour texts of a frame theme.
struct FrameThemeColors {
  std::string_view title_bar;  // fills the bar
  std::string_view border;     // the line under the bar
  std::string_view content;    // the body, which casts the shadow
  std::string_view secondary;  // the outline around the whole window
  std::string_view text;       // the Windows caption glyphs
};

// "macos-light", "macos-dark", "windows-light", "windows-dark"; none for any
// other id (including "none"), which has no frame.
std::optional<FrameThemeColors> theme_colors(std::string_view id);
bool is_windows_theme(std::string_view id);
// Unscaled: 8 for Windows themes, 10 otherwise.
float corner_radius(std::string_view id);

// Traffic lights, left to right.
inline constexpr std::string_view kTrafficLights[3] = {"#FF5F57", "#FFBD2E", "#28C840"};
// Unscaled title-bar height.
inline constexpr float kBarHeight = 28;

// Draws the window whose image area is w × h at (x + inset, y + bar + inset):
// the outer body is (x, y, w + 2·inset, h + bar + 2·inset). All lengths are
// canvas units; `scale` multiplies the frame's own lengths.
void draw_window_frame(canvas::RasterCanvas& canvas, std::string_view theme,
                       const std::optional<canvas::CanvasShadow>& shadow, std::optional<std::string_view> inset_color,
                       float x, float y, float w, float h, float scale, float inset, const QImage* image,
                       bool outline);
// The same with the outline.
void draw_window_frame_default(canvas::RasterCanvas& canvas, std::string_view theme,
                               const std::optional<canvas::CanvasShadow>& shadow,
                               std::optional<std::string_view> inset_color, float x, float y, float w, float h,
                               float scale, float inset, const QImage* image);

}  // namespace marvokel::window_frame
