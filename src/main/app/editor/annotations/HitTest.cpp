#include "app/editor/annotations/HitTest.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/editor/annotations/HitGeometry.h"
#include "app/render/AnnotationGeometry.h"
#include "app/render/Freehand.h"

namespace marvokel::window {

using editor::Annotation;

namespace {

enum class Hit { Hit, Near, Miss };

constexpr double kScreenTolerance = 4;
constexpr double kMinZoom = 0.01;
constexpr double kNearMargin = 4;

struct Probe {
  QPointF p;
  double tolerance;  // image pixels
  double scale;      // max(zoom, 0.01)
  HitBudgets& budgets;
  CurveBudget curves;
};

bool inside(const editor::AnnotationBounds& b, QPointF p, double grow) {
  return p.x() >= b.min_x - grow && p.x() <= b.max_x + grow && p.y() >= b.min_y - grow && p.y() <= b.max_y + grow;
}

Hit near_by_box(std::span<const double> points, QPointF p) { return polyline_hit_box(points, p) ? Hit::Near : Hit::Miss; }

// Consumes the stroke-point budget; false when the stroke does not fit in it.
// A stroke that does not fit is only checked against its bounds and spends
// nothing, so the shorter strokes beneath it are still tested in full.
bool take_stroke_points(Probe& probe, std::size_t count) {
  if (count > probe.budgets.stroke_points) return false;
  probe.budgets.stroke_points -= count;
  return true;
}

// A closed polygon of straight edges: inside by the non-zero rule, or within
// the tolerance of an edge.
bool polygon_hit(const std::vector<QPointF>& polygon, const Probe& probe) {
  int winding = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if (segment_distance(probe.p, a, b) <= probe.tolerance) return true;
    winding_crossing(winding, probe.p, a, b);
  }
  return winding != 0;
}

Hit pen_hit(const Annotation::Pen& pen, Probe& probe) {
  const std::size_t pairs = pen.points.size() / 2;
  if (!take_stroke_points(probe, pairs) || !(pen.stroke_width > 0)) return near_by_box(pen.points, probe.p);
  const auto bounds = point_list_bounds(pen.points);
  if (!bounds || !inside(*bounds, probe.p, 1.5 * pen.stroke_width + probe.tolerance)) return Hit::Miss;

  const freehand::StrokeOptions options = freehand::pen_options(pen.stroke_width);
  const auto stroke = freehand::stroke_points(annotations::point_pairs(pen.points), options.size);
  const auto outline = freehand::outline_points(stroke, options, probe.budgets.outline_points);
  if (!outline) {
    probe.budgets.outline_points = 0;
    return near_by_box(pen.points, probe.p);
  }
  probe.budgets.outline_points -= outline->size();
  if (outline->empty()) return Hit::Miss;

  // The drawn path: quadratic pieces through the midpoints of the outline, closed back to its first point.
  const std::size_t n = outline->size();
  const auto at = [&](std::size_t i) { return QPointF((*outline)[i % n].x, (*outline)[i % n].y); };
  const auto midpoint = [&](std::size_t i) { return (at(i) + at(i + 1)) / 2; };
  int winding = 0;
  CurveBudget curves;
  QPointF from = at(0);
  for (std::size_t k = 0; k < n; ++k) {
    const QPointF to = midpoint(k);
    const CurveTest test = curve_winding(from, at(k), to, probe.p, probe.tolerance, probe.scale, winding, curves);
    if (test == CurveTest::Near) return Hit::Hit;
    if (test == CurveTest::Undecided) return near_by_box(pen.points, probe.p);
    from = to;
  }
  if (segment_distance(probe.p, from, at(0)) <= probe.tolerance) return Hit::Hit;
  winding_crossing(winding, probe.p, from, at(0));
  return winding != 0 ? Hit::Hit : Hit::Miss;
}

Hit highlight_hit(const Annotation::Highlight& highlight, Probe& probe) {
  if (!take_stroke_points(probe, highlight.points.size() / 2)) return near_by_box(highlight.points, probe.p);
  const auto bounds = point_list_bounds(highlight.points);
  if (!bounds || !inside(*bounds, probe.p, highlight.stroke_width / 2 + probe.tolerance)) return Hit::Miss;
  const std::vector<QPointF> band = annotations::highlight_outline(highlight.points, highlight.stroke_width);
  if (band.empty()) return Hit::Miss;
  return polygon_hit(band, probe) ? Hit::Hit : Hit::Miss;
}

bool is_filled(const std::optional<std::string>& fill) { return fill && *fill != "none"; }

Hit rectangle_hit(const Annotation::Rectangle& r, const Probe& probe) {
  if (r.width == 0 || r.height == 0) return Hit::Miss;
  const editor::AnnotationBounds b = Annotation(r).bounds();
  const double w = b.max_x - b.min_x, h = b.max_y - b.min_y;
  if (is_filled(r.fill) && rounded_rect_contains(b.min_x, b.min_y, w, h, 0, probe.p)) return Hit::Hit;
  const double m = r.stroke_width / 2 + probe.tolerance;
  if (!rounded_rect_contains(b.min_x - m, b.min_y - m, w + 2 * m, h + 2 * m, m + 1, probe.p)) return Hit::Miss;
  const double inner_w = w - 2 * m, inner_h = h - 2 * m;
  if (!(inner_w > 0) || !(inner_h > 0)) return Hit::Hit;
  return rounded_rect_contains(b.min_x + m, b.min_y + m, inner_w, inner_h, std::max(1 - m, 0.0), probe.p) ? Hit::Miss
                                                                                                          : Hit::Hit;
}

Hit circle_hit(const Annotation::Circle& c, const Probe& probe) {
  if (!(c.radius > 0)) return Hit::Miss;
  const double distance = std::hypot(probe.p.x() - c.x, probe.p.y() - c.y);
  if (is_filled(c.fill) && distance <= c.radius) return Hit::Hit;
  return std::abs(distance - c.radius) <= c.stroke_width / 2 + probe.tolerance ? Hit::Hit : Hit::Miss;
}

Hit line_hit(const Annotation::Line& l, const Probe& probe) {
  const double d = segment_distance(probe.p, {l.points[0], l.points[1]}, {l.points[2], l.points[3]});
  return d <= l.stroke_width / 2 + probe.tolerance ? Hit::Hit : Hit::Miss;
}

Hit arrow_hit(const Annotation::Arrow& a, Probe& probe) {
  const QPointF tail(a.points[0], a.points[1]), tip(a.points[2], a.points[3]);
  const double reach = a.stroke_width / 2 + probe.tolerance;
  const std::optional<std::string_view> style =
      a.arrow_style ? std::optional<std::string_view>(*a.arrow_style) : std::nullopt;
  const std::optional<QPointF> control = annotations::arrow_control_point(a.points, style, a.bend_offset);
  bool undecided = false;
  if (control) {
    const CurveTest shaft = curve_near(tail, *control, tip, probe.p, reach, probe.scale, probe.curves);
    if (shaft == CurveTest::Near) return Hit::Hit;
    undecided = shaft == CurveTest::Undecided;
  } else if (segment_distance(probe.p, tail, tip) <= reach) {
    return Hit::Hit;
  }
  const double head = annotations::arrow_head_size(a.stroke_width);
  const QPointF tip_from = control.value_or(tail);
  if (arrow_head_near(probe.p, tip, std::atan2(tip.y() - tip_from.y(), tip.x() - tip_from.x()), head, reach))
    return Hit::Hit;
  const std::string_view name = style.value_or("standard");
  if (name == "double" || name == "double-curved") {
    const QPointF tail_from = control.value_or(tip);
    if (arrow_head_near(probe.p, tail, std::atan2(tail.y() - tail_from.y(), tail.x() - tail_from.x()), head, reach))
      return Hit::Hit;
  }
  if (undecided && inside(Annotation(a).bounds(), probe.p, kNearMargin)) return Hit::Near;
  return Hit::Miss;
}

Hit text_hit(const Annotation& text, const Probe& probe) {
  const auto box = text.text_size();
  if (!box) return Hit::Miss;
  const double theta = -box->rotation * std::numbers::pi / 180;
  const double dx = probe.p.x() - box->center_x, dy = probe.p.y() - box->center_y;
  const double x = box->center_x + dx * std::cos(theta) - dy * std::sin(theta);
  const double y = box->center_y + dx * std::sin(theta) + dy * std::cos(theta);
  return x >= box->left && x <= box->left + box->width && y >= box->top && y <= box->top + box->height ? Hit::Hit
                                                                                                          : Hit::Miss;
}

// Every coordinate, size and width the kind's test reads.
bool finite_geometry(const Annotation& annotation) {
  return std::visit(
      [](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Annotation::Pen> || std::is_same_v<K, Annotation::Highlight>) {
          return all_finite(k.points) && std::isfinite(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Line> || std::is_same_v<K, Annotation::Arrow>) {
          bool ok = all_finite(k.points) && std::isfinite(k.stroke_width);
          if constexpr (std::is_same_v<K, Annotation::Arrow>)
            if (k.bend_offset) ok = ok && std::isfinite(k.bend_offset->x) && std::isfinite(k.bend_offset->y);
          return ok;
        } else if constexpr (std::is_same_v<K, Annotation::Rectangle> || std::is_same_v<K, Annotation::Redact>) {
          return all_finite(std::array{k.x, k.y, k.width, k.height});
        } else if constexpr (std::is_same_v<K, Annotation::Circle>) {
          return all_finite(std::array{k.x, k.y, k.radius, k.stroke_width});
        } else if constexpr (std::is_same_v<K, Annotation::Text>) {
          return all_finite(std::array{k.x, k.y, k.font_size, k.rotation.value_or(0)});
        } else {
          return std::isfinite(k.x) && std::isfinite(k.y);
        }
      },
      annotation.data);
}

Hit test(const Annotation& annotation, Probe& probe) {
  if (!finite_geometry(annotation)) return Hit::Miss;
  switch (annotation.kind()) {
    case editor::AnnotationKind::Pen: return pen_hit(*annotation.get_if<Annotation::Pen>(), probe);
    case editor::AnnotationKind::Highlight: return highlight_hit(*annotation.get_if<Annotation::Highlight>(), probe);
    case editor::AnnotationKind::Rectangle: return rectangle_hit(*annotation.get_if<Annotation::Rectangle>(), probe);
    case editor::AnnotationKind::Circle: return circle_hit(*annotation.get_if<Annotation::Circle>(), probe);
    case editor::AnnotationKind::Line: return line_hit(*annotation.get_if<Annotation::Line>(), probe);
    case editor::AnnotationKind::Arrow: return arrow_hit(*annotation.get_if<Annotation::Arrow>(), probe);
    case editor::AnnotationKind::Text: return text_hit(annotation, probe);
    case editor::AnnotationKind::Number:
    case editor::AnnotationKind::Redact:
      return inside(annotation.bounds(), probe.p, kNearMargin) ? Hit::Hit : Hit::Miss;
  }
  return Hit::Miss;
}

}  // namespace

std::optional<std::string> annotation_at(const editor::AnnotationList& annotations, QPointF p, float zoom,
                                         HitBudgets budgets) {
  const double scale = std::max(double(zoom), kMinZoom);
  Probe probe{p, kScreenTolerance / scale, scale, budgets, {}};
  std::optional<std::string> near;
  for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
    const Hit hit = test(*it, probe);
    if (hit == Hit::Hit) return it->id();
    if (hit == Hit::Near && !near) near = it->id();
  }
  return near;
}

std::optional<std::string> text_annotation_at(const editor::AnnotationList& annotations, QPointF p, float zoom) {
  const auto id = annotation_at(annotations, p, zoom);
  if (!id) return std::nullopt;
  const auto found = std::find_if(annotations.rbegin(), annotations.rend(), [&](const Annotation& a) { return a.id() == *id; });
  if (found == annotations.rend() || found->kind() != editor::AnnotationKind::Text) return std::nullopt;
  return id;
}

std::vector<std::string> annotations_in_rect(const editor::AnnotationList& annotations,
                                             const editor::AnnotationBounds& rect) {
  std::vector<std::string> ids;
  for (const Annotation& annotation : annotations) {
    const editor::AnnotationBounds b = annotation.bounds();
    if (b.min_x <= rect.max_x && b.max_x >= rect.min_x && b.min_y <= rect.max_y && b.max_y >= rect.min_y)
      ids.push_back(annotation.id());
  }
  return ids;
}

}  // namespace marvokel::window
