#pragma once

#include <algorithm>
#include <limits>
#include <optional>

namespace marvokel::daemon {

// Geometry in the bottom-left space (y grows upwards), the space in which the
// tooltip's placement rules are stated. Pure values.
struct UpPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const UpPoint&, const UpPoint&) = default;
};

struct UpRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Stands for an owner that is not usable: contains and meets nothing.
  static UpRect null() { return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0}; }

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midY() const { return y + height / 2; }
  bool contains(UpPoint p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
  bool intersects(const UpRect& o) const {
    return width > 0 && height > 0 && o.width > 0 && o.height > 0 && x < o.maxX() && o.x < maxX() &&
           y < o.maxY() && o.y < maxY();
  }
  friend bool operator==(const UpRect&, const UpRect&) = default;
};

struct UpSize {
  double width = 0;
  double height = 0;
};

struct TooltipScreen {
  UpRect frame;
  UpRect visibleFrame;
  friend bool operator==(const TooltipScreen&, const TooltipScreen&) = default;
};

// Where a tooltip panel of `size` goes for the mouse at `point` over the owner
// window `ownerFrame` on `screen`: under the owner, else above it, else beside
// it, clamped to the screen's visible frame.
UpPoint panelOrigin(UpSize size, UpPoint point, std::optional<UpRect> ownerFrame, const TooltipScreen& screen);

// The widest a tooltip label may be on a screen.
double maximumLabelWidth(const TooltipScreen& screen);

}  // namespace marvokel::daemon
