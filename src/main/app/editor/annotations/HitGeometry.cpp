#include "app/editor/annotations/HitGeometry.h"

#include <algorithm>
#include <cmath>

#include "app/render/AnnotationGeometry.h"

namespace marvokel::window {

namespace {

constexpr double kHitBoxMargin = 4;
constexpr double kFlatness = 0.25;

QPointF mid(QPointF a, QPointF b) { return {(a.x() + b.x()) / 2, (a.y() + b.y()) / 2}; }

bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

bool in_grown_box(QPointF s, QPointF c, QPointF e, QPointF p, double grow) {
  const double min_x = std::min({s.x(), c.x(), e.x()}) - grow, max_x = std::max({s.x(), c.x(), e.x()}) + grow;
  const double min_y = std::min({s.y(), c.y(), e.y()}) - grow, max_y = std::max({s.y(), c.y(), e.y()}) + grow;
  return p.x() >= min_x && p.x() <= max_x && p.y() >= min_y && p.y() <= max_y;
}

struct Halves {
  QPointF a0, a1, joint, b1, b2;
};

Halves split(QPointF s, QPointF c, QPointF e) {
  const QPointF a1 = mid(s, c), b1 = mid(c, e);
  return {s, a1, mid(a1, b1), b1, e};
}

}  // namespace

bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool coords_finite(QPointF p, QPointF a, QPointF b) { return finite(p) && finite(a) && finite(b); }

double segment_distance(QPointF p, QPointF a, QPointF b) {
  if (!coords_finite(p, a, b)) return INFINITY;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double length_squared = dx * dx + dy * dy;
  if (!std::isfinite(length_squared)) return INFINITY;
  if (length_squared == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
  const double t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length_squared, 0.0, 1.0);
  return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

bool rounded_rect_contains(double x, double y, double width, double height, double radius, QPointF p) {
  if (!(width > 0) || !(height > 0)) return false;
  if (p.x() < x || p.x() > x + width || p.y() < y || p.y() > y + height) return false;
  const double r = std::max(std::min({radius, width / 2, height / 2}), 0.0);
  if (r == 0) return true;
  const double cx = std::clamp(p.x(), x + r, x + width - r);
  const double cy = std::clamp(p.y(), y + r, y + height - r);
  return std::hypot(p.x() - cx, p.y() - cy) <= r;
}

void winding_crossing(int& winding, QPointF p, QPointF a, QPointF b) {
  const bool crosses = (a.y() <= p.y() && p.y() < b.y()) || (b.y() <= p.y() && p.y() < a.y());
  if (!crosses) return;
  const double c = (p.y() - a.y()) * (b.x() - a.x()) - (b.y() - a.y()) * (p.x() - a.x());
  if (a.y() < b.y()) {
    if (c > 0) ++winding;
  } else if (c < 0) {
    --winding;
  }
}

CurveTest curve_near(QPointF start, QPointF control, QPointF end, QPointF p, double tolerance, double scale,
                     CurveBudget& budget, int depth) {
  if (budget.used >= CurveBudget::kMaxHalvings) return CurveTest::Undecided;
  ++budget.used;
  if (!coords_finite(start, control, end) || !finite(p)) return CurveTest::NotNear;
  if (!in_grown_box(start, control, end, p, tolerance)) return CurveTest::NotNear;
  const double d = segment_distance(control, start, end);
  if (!std::isfinite(d)) return CurveTest::NotNear;
  if (scale * d <= kFlatness)
    return segment_distance(p, start, end) <= tolerance + d ? CurveTest::Near : CurveTest::NotNear;
  if (depth <= 0) return CurveTest::Undecided;
  const Halves h = split(start, control, end);
  const CurveTest first = curve_near(h.a0, h.a1, h.joint, p, tolerance, scale, budget, depth - 1);
  if (first != CurveTest::NotNear) return first;
  return curve_near(h.joint, h.b1, h.b2, p, tolerance, scale, budget, depth - 1);
}

CurveTest curve_winding(QPointF start, QPointF control, QPointF end, QPointF p, double tolerance, double scale,
                        int& winding, CurveBudget& budget, int depth) {
  if (budget.used >= CurveBudget::kMaxHalvings) return CurveTest::Undecided;
  ++budget.used;
  if (!coords_finite(start, control, end) || !finite(p)) return CurveTest::Undecided;
  const double d = segment_distance(control, start, end);
  if (!std::isfinite(d)) return CurveTest::Undecided;
  if (scale * d <= kFlatness) {
    if (segment_distance(p, start, end) <= tolerance + d) return CurveTest::Near;
    winding_crossing(winding, p, start, end);
    return CurveTest::NotNear;
  }
  if (depth <= 0) return CurveTest::Undecided;
  const Halves h = split(start, control, end);
  const CurveTest first = curve_winding(h.a0, h.a1, h.joint, p, tolerance, scale, winding, budget, depth - 1);
  if (first != CurveTest::NotNear) return first;
  return curve_winding(h.joint, h.b1, h.b2, p, tolerance, scale, winding, budget, depth - 1);
}

std::optional<editor::AnnotationBounds> point_list_bounds(std::span<const double> points) {
  std::optional<editor::AnnotationBounds> bounds;
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    const double x = points[i], y = points[i + 1];
    if (!bounds) bounds = editor::AnnotationBounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    if (!std::isnan(x)) {
      bounds->min_x = std::min(bounds->min_x, x);
      bounds->max_x = std::max(bounds->max_x, x);
    }
    if (!std::isnan(y)) {
      bounds->min_y = std::min(bounds->min_y, y);
      bounds->max_y = std::max(bounds->max_y, y);
    }
  }
  return bounds;
}

bool polyline_hit_box(std::span<const double> points, QPointF p) {
  const editor::AnnotationBounds b = point_list_bounds(points).value_or(editor::AnnotationBounds{});
  return p.x() >= b.min_x - kHitBoxMargin && p.x() <= b.max_x + kHitBoxMargin && p.y() >= b.min_y - kHitBoxMargin &&
         p.y() <= b.max_y + kHitBoxMargin;
}

bool arrow_head_near(QPointF p, QPointF tip, double angle, double head_length, double tolerance) {
  const auto barbs = annotations::arrow_head_points(tip.x(), tip.y(), angle, head_length);
  return std::any_of(barbs.begin(), barbs.end(),
                     [&](QPointF barb) { return segment_distance(p, tip, barb) <= tolerance; });
}

}  // namespace marvokel::window
