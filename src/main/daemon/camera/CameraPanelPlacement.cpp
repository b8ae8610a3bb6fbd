#include "daemon/camera/CameraPanelPlacement.h"

#include <algorithm>

#include "daemon/panels/DisplayCoordinates.h"

namespace marvokel::daemon {
namespace {

// The panel's default inset from the right and bottom edges of the visible area.
constexpr double kDefaultInset = 32;

}  // namespace

QPointF clampedPanelOrigin(QPointF point, QRectF area, QSizeF size) {
  const double lowerX = area.left();
  const double lowerY = area.top();  // minimum y: the bottom edge in this space
  const double upperX = area.left() + area.width() - size.width();
  const double upperY = area.top() + area.height() - size.height();
  return {std::min(std::max(lowerX, upperX), std::max(point.x(), lowerX)),
          std::min(std::max(lowerY, upperY), std::max(point.y(), lowerY))};
}

QPointF fittedPanelOrigin(std::optional<QPointF> requestedOrigin, QSizeF size, const std::vector<PanelDisplay>& displays,
                          std::optional<QRectF> fallback) {
  const double w = size.width();
  const double h = size.height();
  if (requestedOrigin) {
    const double x = requestedOrigin->x();
    const double top = requestedOrigin->y() + h;
    for (const auto& display : displays) {
      const QRectF& f = display.frame;
      const double minX = f.left(), maxX = f.left() + f.width();
      const double minY = f.top(), maxY = f.top() + f.height();
      if (minX <= x && x < maxX && minY < top && top <= maxY) {
        return clampedPanelOrigin(*requestedOrigin, display.visibleFrame, size);
      }
    }
    const QRectF requested(requestedOrigin->x(), requestedOrigin->y(), w, h);
    const PanelDisplay* best = nullptr;
    double bestArea = 0;
    for (const auto& display : displays) {
      const QRectF overlap = requested.intersected(display.frame);
      if (overlap.isEmpty()) continue;
      const double area = overlap.width() * overlap.height();
      if (best == nullptr || area > bestArea) {
        best = &display;
        bestArea = area;
      }
    }
    if (best != nullptr) return clampedPanelOrigin(*requestedOrigin, best->visibleFrame, size);
  }
  if (fallback) {
    const QRectF& a = *fallback;
    return clampedPanelOrigin({a.left() + a.width() - w - kDefaultInset, a.top() + kDefaultInset}, a, size);
  }
  return requestedOrigin.value_or(QPointF(100, 100));
}

PanelPosition panelPosition(QRectF frame, double primaryHeight) {
  const double y = DisplayCoordinates::topLeftY(frame.top(), frame.height(), primaryHeight);
  return {static_cast<int>(frame.left()), static_cast<int>(y)};
}

}  // namespace marvokel::daemon
