#include "app/editor/canvas/BoxShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace marvokel::editor {

std::vector<BoxShadow> medium_shadow() {
  return {BoxShadow{QColor(0, 0, 0, 26), 0, 4, 6, -1}, BoxShadow{QColor(0, 0, 0, 26), 0, 2, 4, -2}};
}

void paint_box_shadows(QPainter& painter, QRectF box, double radius, const std::vector<BoxShadow>& shadows) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (const auto& shadow : shadows) {
    if (shadow.color.alpha() == 0) continue;
    const QRectF base = box.translated(shadow.offset_x, shadow.offset_y)
                            .adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (base.width() <= 0 || base.height() <= 0) continue;
    // The blur as a stack of rings fading outward: cheap, and on screen
    // indistinguishable from a Gaussian at these sizes.
    const int steps = std::clamp(int(std::ceil(shadow.blur)), 1, 24);
    const double step = shadow.blur / steps;
    QColor ring = shadow.color;
    ring.setAlphaF(shadow.color.alphaF() / steps);
    for (int i = 0; i < steps; ++i) {
      const double grow = shadow.blur / 2 - i * step;
      QPainterPath path;
      path.addRoundedRect(base.adjusted(-grow, -grow, grow, grow), std::max(radius + grow, 0.0),
                          std::max(radius + grow, 0.0));
      painter.fillPath(path, ring);
    }
  }
  painter.restore();
}

}  // namespace marvokel::editor
