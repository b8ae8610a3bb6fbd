#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Sizes and zoom of the screenshot editor window: the pure rules the window
// applies when it opens and on every render.
namespace marvokel::window {

inline constexpr double kTitleBarHeight = 40;
inline constexpr double kScreenMargin = 80;
inline constexpr QSizeF kFallbackAvailableArea{1840, 1000};
inline constexpr QSizeF kMinimumWindowSize{950, 650};
inline constexpr float kMinZoom = 0.25f;
inline constexpr float kMaxZoom = 4.0f;
inline constexpr float kMaxFitZoom = 2.0f;

// The area an editor may fill: the visible frame less 80 on each axis (at
// least 1), or 1840 x 1000 when there is no display at all.
QSizeF available_area(std::optional<QSizeF> visible_frame);

// The window size for a W x H image: the image plus the title bar, shrunk to
// fit the area; a remembered size replaces it; then clamped so the window is
// at least 950 x 650 unless the area is smaller.
QSizeF opening_size(double image_width, double image_height, QSizeF available,
                    std::optional<QSizeF> remembered);

// The smallest size the opened window can be resized to.
QSizeF minimum_size(QSizeF window);

// The last inputs of the fit rule; a change of any of them refits the zoom.
struct FitMemory {
  double viewport_width = 0;
  double viewport_height = 0;
  bool wallpaper_tool = false;
  double composed_width = 0;
  double composed_height = 0;
  bool operator==(const FitMemory&) const = default;
};

// The fitted zoom for a composed size in a viewport (room for the wallpaper
// sheet while that tool is active), rounded to whole percent, within
// 0.25..2.0; none when the composed size is empty.
std::optional<float> fit_zoom(const FitMemory& inputs);

float clamp_zoom(float zoom);

// "{}%" of the zoom rounded half away from zero.
QString zoom_label(float zoom);

// A window point in image pixels: ((p - origin) / max(zoom, 0.0001)); (0, 0)
// before the canvas has been laid out.
QPointF to_image_point(std::optional<QRectF> canvas_bounds, QPointF window_point, float zoom);

}  // namespace marvokel::window
