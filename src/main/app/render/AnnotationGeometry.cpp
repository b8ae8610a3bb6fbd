#include "app/render/AnnotationGeometry.h"

#include <algorithm>
#include <cmath>

#include "app/render/Freehand.h"

namespace marvokel::annotations {

RedactStrength redact_intensity(double intensity) {
  static constexpr RedactStrength kTable[10] = {{2, 4},   {3, 8},   {4, 12},  {6, 16},  {8, 20},
                                                {10, 24}, {12, 30}, {14, 36}, {16, 44}, {20, 52}};
  const double level = std::isnan(intensity) ? 5.0 : std::clamp(std::round(intensity), 1.0, 10.0);
  return kTable[int(level) - 1];
}

std::optional<QPointF> arrow_control_point(const std::array<double, 4>& points,
                                           std::optional<std::string_view> arrow_style,
                                           std::optional<editor::Offset> bend_offset) {
  const auto [x1, y1, x2, y2] = points;
  const QPointF mid((x1 + x2) / 2, (y1 + y2) / 2);
  if (bend_offset && (std::fabs(bend_offset->x) > 1 || std::fabs(bend_offset->y) > 1)) {
    return mid + QPointF(bend_offset->x, bend_offset->y);
  }
  const std::string_view style = arrow_style.value_or("standard");
  if (style != "curved" && style != "double-curved") return std::nullopt;
  const double dx = x2 - x1, dy = y2 - y1;
  double length = std::hypot(dx, dy);
  const double bow = 0.2 * length;
  if (length == 0) length = 1;
  return QPointF(mid.x() - dy / length * bow, mid.y() + dx / length * bow);
}

std::array<QPointF, 2> arrow_head_points(double tip_x, double tip_y, double angle, double size) {
  constexpr double kSpread = 0.5235987755982988;  // π/6
  return {QPointF(tip_x - std::cos(angle - kSpread) * size, tip_y - std::sin(angle - kSpread) * size),
          QPointF(tip_x - std::cos(angle + kSpread) * size, tip_y - std::sin(angle + kSpread) * size)};
}

void draw_arrow_head(canvas::RasterCanvas& canvas, const canvas::ColorF& paint, const canvas::Stroke& stroke,
                     QPointF tip, double angle, double size) {
  const auto barbs = arrow_head_points(tip.x(), tip.y(), angle, size);
  QPainterPath head;
  head.moveTo(barbs[0]);
  head.lineTo(tip);
  head.lineTo(barbs[1]);
  canvas.stroke_path(head, paint, stroke);
}

double arrow_head_size(double stroke_width) { return std::max(5 * stroke_width, 16.0); }

std::vector<QPointF> highlight_outline(std::span<const double> flat_points, double width) {
  const std::vector<freehand::Vec2> pairs = point_pairs(flat_points);
  if (pairs.size() < 2) return {};
  const double half = width / 2;
  std::vector<QPointF> left, right;
  left.reserve(pairs.size());
  right.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const freehand::Vec2 d = i + 1 < pairs.size()
                                 ? freehand::Vec2{pairs[i + 1].x - pairs[i].x, pairs[i + 1].y - pairs[i].y}
                                 : freehand::Vec2{pairs[i].x - pairs[i - 1].x, pairs[i].y - pairs[i - 1].y};
    const double length = std::hypot(d.x, d.y);
    const QPointF normal = length == 0 ? QPointF(0, half) : QPointF(-d.y / length * half, d.x / length * half);
    const QPointF p(pairs[i].x, pairs[i].y);
    left.push_back(p + normal);
    right.push_back(p - normal);
  }
  left.insert(left.end(), right.rbegin(), right.rend());
  return left;
}

QPainterPath midpoint_loop(std::span<const QPointF> points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points[0]);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const QPointF& q = points[k];
    const QPointF& next = points[(k + 1) % points.size()];
    path.quadTo(q, (q + next) / 2);
  }
  path.closeSubpath();
  return path;
}

canvas::Stroke default_stroke(double width) {
  canvas::Stroke stroke;
  stroke.width = float(width);
  stroke.miter_limit = 4;
  stroke.cap = canvas::LineCap::Butt;
  stroke.join = canvas::LineJoin::Miter;
  return stroke;
}

}  // namespace marvokel::annotations
