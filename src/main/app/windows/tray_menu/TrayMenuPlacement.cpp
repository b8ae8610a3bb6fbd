#include "app/windows/tray_menu/TrayMenuPlacement.h"

#include <algorithm>

#include "app/windows/tray_menu/TrayMenuRows.h"

namespace marvokel::tray_menu {
namespace {

// Towards `low` when the range is empty (a frame narrower than the menu):
// the menu then starts at the frame's left or top margin.
double clamp_low_first(double value, double low, double high) { return std::max(low, std::min(value, high)); }

QRectF centred(const QRectF& area, double width, double height) {
  return QRectF(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
}

}  // namespace

MenuPlacement place_menu(const std::optional<QRectF>& anchor, float content_height,
                         std::span<const native::Display> displays, const QRectF& fallback_screen) {
  const auto placement = native::screen_at_point(anchor, displays);
  if (!placement) {
    return {centred(fallback_screen, kMenuWidth, content_height), std::max(content_height, kNoDisplayMaxHeight)};
  }
  const QRectF& frame = placement->visible_frame;
  const float max_height = std::max(static_cast<float>(frame.height()) - 2 * kEdgeMargin, 0.f);
  const double height = std::min(content_height, max_height);
  if (!anchor) return {centred(frame, kMenuWidth, height), max_height};

  const double x = clamp_low_first(anchor->x() + anchor->width() / 2 - kMenuWidth / 2, frame.x() + kEdgeMargin,
                                   frame.x() + frame.width() - kMenuWidth - kEdgeMargin);
  // Below the icon when there is no room above it.
  double y = height + kEdgeMargin > anchor->y() - frame.y() ? anchor->y() + anchor->height() + kEdgeMargin
                                                            : anchor->y() - height - kEdgeMargin;
  y = clamp_low_first(y, frame.y() + kEdgeMargin, frame.y() + frame.height() - height - kEdgeMargin);
  return {QRectF(x, y, kMenuWidth, height), max_height};
}

}  // namespace marvokel::tray_menu
