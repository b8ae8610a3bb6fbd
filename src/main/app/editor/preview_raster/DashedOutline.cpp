#include "app/editor/preview_raster/DashedOutline.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace marvokel::preview_raster {

namespace {
constexpr double kDash = 4;
constexpr double kPeriod = 7;
}  // namespace

QPainterPath dashed_outline_path(QRectF bounds) {
  const QPointF corners[] = {
      {bounds.x() + 0.5, bounds.y() + 0.5},
      {bounds.x() + bounds.width() - 0.5, bounds.y() + 0.5},
      {bounds.x() + bounds.width() - 0.5, bounds.y() + bounds.height() - 0.5},
      {bounds.x() + 0.5, bounds.y() + bounds.height() - 0.5},
  };
  QPainterPath path;
  for (int edge = 0; edge < 4; ++edge) {
    const QPointF from = corners[edge];
    const QPointF to = corners[(edge + 1) % 4];
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    if (!(length > 0)) continue;
    const QPointF unit((to.x() - from.x()) / length, (to.y() - from.y()) / length);
    for (double s = 0; s < length; s += kPeriod) {
      path.moveTo(from + unit * s);
      path.lineTo(from + unit * std::min(s + kDash, length));
    }
  }
  return path;
}

std::function<void(QPainter&, QRectF)> dashed_outline_painter(QColor color) {
  return [color](QPainter& painter, QRectF bounds) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dashed_outline_path(bounds));
    painter.restore();
  };
}

}  // namespace marvokel::preview_raster
