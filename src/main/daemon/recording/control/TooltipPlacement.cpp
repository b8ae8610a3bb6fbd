#include "daemon/recording/control/TooltipPlacement.h"

namespace marvokel::daemon {

UpPoint panelOrigin(UpSize size, UpPoint p, std::optional<UpRect> f, const TooltipScreen& screen) {
  const UpRect& v = screen.visibleFrame;
  const double w = size.width;
  const double h = size.height;
  double x = std::min(std::max(v.minX(), p.x + 12), std::max(v.minX(), v.maxX() - w));
  const double below = p.y - 18 - h;
  const double above = p.y + 18;
  const bool ownerUsable = f && f->intersects(screen.frame);
  const double ownerBelow = ownerUsable ? f->minY() - h - 4 : below;
  const double ownerAbove = ownerUsable ? f->maxY() + 4 : above;
  double fallback = below;
  if (below < v.minY()) fallback = p.y >= v.midY() ? below : above;

  double y = 0;
  if (ownerBelow >= v.minY()) {
    y = ownerBelow;
  } else if (ownerAbove + h <= v.maxY()) {
    y = ownerAbove;
  } else if (!ownerUsable) {
    y = fallback;
  } else if (const double right = std::max(v.minX(), f->maxX() + 4); right + w <= v.maxX()) {
    x = right;
    y = p.y - h / 2;
  } else if (const double left = std::min(f->minX() - w - 4, v.maxX() - w); left >= v.minX()) {
    x = left;
    y = p.y - h / 2;
  } else {
    y = fallback;
  }
  y = std::min(std::max(y, v.minY()), std::max(v.minY(), v.maxY() - h));
  return {x, y};
}

double maximumLabelWidth(const TooltipScreen& screen) {
  return std::max(1.0, std::min(screen.visibleFrame.width - 24, 360.0));
}

}  // namespace marvokel::daemon
