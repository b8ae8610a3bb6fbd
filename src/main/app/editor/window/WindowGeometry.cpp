#include "app/editor/window/WindowGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QString>

namespace marvokel::window {

QSizeF available_area(std::optional<QSizeF> visible_frame) {
  if (!visible_frame) return kFallbackAvailableArea;
  return {std::max(visible_frame->width() - kScreenMargin, 1.0), std::max(visible_frame->height() - kScreenMargin, 1.0)};
}

QSizeF opening_size(double image_width, double image_height, QSizeF available, std::optional<QSizeF> remembered) {
  const double aw = available.width();
  const double ah = available.height();
  QSizeF size;
  if (image_width <= aw && image_height + kTitleBarHeight <= ah) {
    size = {image_width, image_height + kTitleBarHeight};
  } else {
    const double by_width = aw / std::max(image_width, 1.0);
    const double by_height = std::max(ah - kTitleBarHeight, 0.0) / std::max(image_height, 1.0);
    const double s = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    size = {std::floor(image_width * s), std::floor(image_height * s) + kTitleBarHeight};
  }
  if (remembered) size = {std::min(remembered->width(), aw), std::min(remembered->height(), ah)};
  const double width = std::clamp(size.width(), std::min(aw, kMinimumWindowSize.width()), aw);
  const double height = std::clamp(size.height(), std::min(ah, kMinimumWindowSize.height()), ah);
  return {width, height};
}

QSizeF minimum_size(QSizeF window) {
  return {std::min(window.width(), kMinimumWindowSize.width()), std::min(window.height(), kMinimumWindowSize.height())};
}

std::optional<float> fit_zoom(const FitMemory& in) {
  constexpr double kTiny = 7e-46;
  if (!(in.composed_width > kTiny && in.composed_height > kTiny)) return std::nullopt;
  const double available_width = in.viewport_width - 80 - (in.wallpaper_tool ? 320 : 0);
  const double available_height = in.viewport_height - 40 - 80;
  const double zoom = std::min(available_width / in.composed_width, available_height / in.composed_height);
  const double percent = std::round(zoom * 100) / 100;  // std::round rounds half away from zero
  return std::clamp(static_cast<float>(percent), kMinZoom, kMaxFitZoom);
}

float clamp_zoom(float zoom) {
  if (std::isnan(zoom)) return kMinZoom;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

QString zoom_label(float zoom) {
  const double percent = std::round(static_cast<double>(zoom) * 100);
  const double saturated = std::clamp(percent, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
  return QStringLiteral("%1%").arg(std::isnan(percent) ? 0 : static_cast<int>(saturated));
}

QPointF to_image_point(std::optional<QRectF> canvas_bounds, QPointF p, float zoom) {
  if (!canvas_bounds) return {0, 0};
  const double z = std::max(static_cast<double>(zoom), 0.0001);
  return {(p.x() - canvas_bounds->x()) / z, (p.y() - canvas_bounds->y()) / z};
}

}  // namespace marvokel::window
