#pragma once

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace marvokel::daemon {

// One display in the bottom-left space (y grows upward from the bottom edge
// of the primary display): its whole frame and the part windows may use.
struct PanelDisplay {
  QRectF frame;
  QRectF visibleFrame;
};

// Where a panel of `size` goes, bottom-left space. A requested origin is kept
// on the display holding its upper-left corner, else on the display it
// overlaps most (the first on a tie), clamped into that display's visible
// frame; otherwise the panel goes to the lower-right corner of `fallback`, 32
// in from its right and bottom edges. Pure.
QPointF fittedPanelOrigin(std::optional<QPointF> requestedOrigin, QSizeF size, const std::vector<PanelDisplay>& displays,
                          std::optional<QRectF> fallback);

// `point` moved so that a panel of `size` at it lies inside `area`, against
// its left or bottom edge where it does not fit.
QPointF clampedPanelOrigin(QPointF point, QRectF area, QSizeF size);

// The wire's integer position of a panel whose bottom-left-space frame is
// `frame`: its left x and the top-left y of its upper edge, truncated toward zero.
struct PanelPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const PanelPosition&, const PanelPosition&) = default;
};
PanelPosition panelPosition(QRectF frame, double primaryHeight);

}  // namespace marvokel::daemon
