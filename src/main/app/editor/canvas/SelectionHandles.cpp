#include "app/editor/canvas/SelectionHandles.h"

#include <QPainter>
#include <QPainterPath>

namespace marvokel::editor {

namespace {

constexpr double kOutlineWidth = 2;
constexpr double kGuideWidth = 1;

void circle(QPainter& painter, QPointF centre, double radius, QColor fill, QColor outline) {
  painter.setBrush(fill);
  painter.setPen(QPen(outline, kOutlineWidth));
  painter.drawEllipse(centre, radius, radius);
}

void guide(QPainter& painter, QPointF from, QPointF to, QColor color) {
  painter.setPen(QPen(color, kGuideWidth));
  painter.drawLine(from, to);
}

}  // namespace

void paint_selection_handles(QPainter& painter, const std::vector<SelectionHandle>& handles,
                             const HandleAnchors& anchors, QPointF origin, double zoom, QColor selection,
                             QColor selection_foreground) {
  if (!(zoom > 0)) return;
  const auto map = [&](double x, double y) { return QPointF(origin.x() + x * zoom, origin.y() + y * zoom); };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const auto& handle : handles) {
    const QPointF at = map(handle.x, handle.y);
    switch (handle.kind) {
      case 0:
      case 1:
      case 2:
      case 3: {
        painter.save();
        painter.translate(at);
        painter.rotate(anchors.rotation_degrees);
        painter.setBrush(selection_foreground);
        painter.setPen(QPen(selection, kOutlineWidth));
        const double half = kCornerHandleSize / 2;
        painter.drawRect(QRectF(-half, -half, kCornerHandleSize, kCornerHandleSize));
        painter.restore();
        break;
      }
      case 4:
      case 5:
        circle(painter, at, kEndHandleRadius, selection_foreground, selection);
        break;
      case 6:
        if (anchors.bend_guide_start) {
          guide(painter, map(anchors.bend_guide_start->x(), anchors.bend_guide_start->y()), at, selection);
        }
        circle(painter, at, kBendHandleRadius, selection, selection_foreground);
        break;
      case 7:
        if (anchors.rotation_guide_start) {
          guide(painter, map(anchors.rotation_guide_start->x(), anchors.rotation_guide_start->y()), at, selection);
        }
        circle(painter, at, kRotationHandleRadius, selection, selection_foreground);
        break;
      default:
        break;
    }
  }
  painter.restore();
}

}  // namespace marvokel::editor
