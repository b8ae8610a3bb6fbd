#include "app/editor/window/GestureGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marvokel::editor::gestures {
namespace {

constexpr double kDiagonal = 0.7071067811865476;

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax;
  const double vy = by - ay;
  const double length2 = vx * vx + vy * vy;
  double t = length2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

double polyline_distance(const std::vector<double>& points, double x, double y) {
  const std::size_t pairs = points.size() / 2;
  if (pairs == 0) return INFINITY;
  if (pairs == 1) return std::hypot(x - points[0], y - points[1]);
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < pairs; ++i) {
    best = std::min(best, segment_distance(x, y, points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]));
  }
  return best;
}

bool filled(const std::optional<std::string>& fill) { return fill && *fill != "none"; }

bool box_hit(double x, double y, double w, double h, const std::optional<std::string>& fill, double margin,
             double px, double py) {
  if (w == 0 || h == 0) return false;
  const double left = std::min(x, x + w), right = std::max(x, x + w);
  const double top = std::min(y, y + h), bottom = std::max(y, y + h);
  const bool inside = px >= left && px <= right && py >= top && py <= bottom;
  if (filled(fill) && inside) return true;
  const bool in_grown = px >= left - margin && px <= right + margin && py >= top - margin && py <= bottom + margin;
  const bool in_shrunk = px > left + margin && px < right - margin && py > top + margin && py < bottom - margin;
  return in_grown && !in_shrunk;
}

bool hits(const Annotation& a, double px, double py, double t) {
  if (const auto* r = a.get_if<Annotation::Rectangle>()) {
    return box_hit(r->x, r->y, r->width, r->height, r->fill, r->stroke_width / 2 + t, px, py);
  }
  if (const auto* c = a.get_if<Annotation::Circle>()) {
    if (c->radius <= 0) return false;
    const double d = std::hypot(px - c->x, py - c->y);
    return (filled(c->fill) && d <= c->radius) || std::abs(d - c->radius) <= c->stroke_width / 2 + t;
  }
  if (const auto* l = a.get_if<Annotation::Line>()) {
    const auto& p = l->points;
    return segment_distance(px, py, p[0], p[1], p[2], p[3]) <= l->stroke_width / 2 + t;
  }
  if (const auto* ar = a.get_if<Annotation::Arrow>()) {
    const auto& p = ar->points;
    const double reach = ar->stroke_width / 2 + t;
    if (ar->bend_offset) {
      // The bent shaft as a polyline of its quadratic curve.
      const double cx = (p[0] + p[2]) / 2 + ar->bend_offset->x;
      const double cy = (p[1] + p[3]) / 2 + ar->bend_offset->y;
      std::vector<double> curve;
      for (int i = 0; i <= 32; ++i) {
        const double s = i / 32.0;
        curve.push_back((1 - s) * (1 - s) * p[0] + 2 * (1 - s) * s * cx + s * s * p[2]);
        curve.push_back((1 - s) * (1 - s) * p[1] + 2 * (1 - s) * s * cy + s * s * p[3]);
      }
      return polyline_distance(curve, px, py) <= reach;
    }
    return segment_distance(px, py, p[0], p[1], p[2], p[3]) <= reach;
  }
  if (const auto* pen = a.get_if<Annotation::Pen>()) return polyline_distance(pen->points, px, py) <= pen->stroke_width / 2 + t;
  if (const auto* hl = a.get_if<Annotation::Highlight>()) return polyline_distance(hl->points, px, py) <= hl->stroke_width / 2 + t;
  if (a.get_if<Annotation::Text>()) {
    const auto box = a.text_size();
    if (!box) return false;
    const double angle = -box->rotation * std::numbers::pi / 180;
    const double dx = px - box->center_x;
    const double dy = py - box->center_y;
    const double rx = dx * std::cos(angle) - dy * std::sin(angle);
    const double ry = dx * std::sin(angle) + dy * std::cos(angle);
    return std::abs(rx) <= box->width / 2 && std::abs(ry) <= box->height / 2;
  }
  // Numbers and redactions: their bounds grown by 4 image pixels.
  const AnnotationBounds b = a.bounds();
  return px >= b.min_x - 4 && px <= b.max_x + 4 && py >= b.min_y - 4 && py <= b.max_y + 4;
}

std::string roman(std::uint64_t n) {
  static constexpr std::pair<std::uint64_t, const char*> kNumerals[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string out;
  for (const auto& [value, text] : kNumerals) {
    while (n >= value) {
      out += text;
      n -= value;
    }
  }
  return out;
}

std::string letters(std::uint64_t n, char base) {
  std::string out;
  while (n > 0) {
    --n;
    out.insert(out.begin(), static_cast<char>(base + n % 26));
    n /= 26;
  }
  return out;
}

}  // namespace

std::vector<Handle> annotation_outline(const Annotation& a) {
  if (a.get_if<Annotation::Rectangle>() || a.get_if<Annotation::Redact>()) {
    const AnnotationBounds b = a.bounds();
    return {{b.min_x, b.min_y, 0}, {b.max_x, b.min_y, 1}, {b.min_x, b.max_y, 2}, {b.max_x, b.max_y, 3}};
  }
  if (const auto* c = a.get_if<Annotation::Circle>()) {
    const double k = c->radius * kDiagonal;
    return {{c->x - k, c->y - k, 0}, {c->x + k, c->y - k, 1}, {c->x - k, c->y + k, 2}, {c->x + k, c->y + k, 3}};
  }
  if (const auto* l = a.get_if<Annotation::Line>()) return {{l->points[0], l->points[1], 4}, {l->points[2], l->points[3], 5}};
  if (const auto* ar = a.get_if<Annotation::Arrow>()) {
    const Offset bend = ar->bend_offset.value_or(Offset{});
    return {{ar->points[0], ar->points[1], 4},
            {ar->points[2], ar->points[3], 5},
            {(ar->points[0] + ar->points[2]) / 2 + bend.x, (ar->points[1] + ar->points[3]) / 2 + bend.y, 6}};
  }
  if (a.get_if<Annotation::Text>()) {
    const auto box = a.text_size();
    if (!box) return {};
    const double theta = box->rotation * std::numbers::pi / 180;
    const double hw = box->width / 2;
    const double hh = box->height / 2;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    return {{box->center_x + hw * c - hh * s, box->center_y + hw * s + hh * c, 3},
            {box->center_x + (hh + 24) * s, box->center_y - (hh + 24) * c, 7}};
  }
  return {};
}

void place_moved_copy(Annotation& target, const Annotation& source, double dx, double dy) {
  if (target.kind() == source.kind()) {
    auto shift_points = [&](auto& out, const auto& in) {
      if (out.size() != in.size()) return false;
      for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i] + (i % 2 == 0 ? dx : dy);
      return true;
    };
    bool placed = std::visit(
        [&](auto& t) -> bool {
          using T = std::decay_t<decltype(t)>;
          const T& s = std::get<T>(source.data);
          if constexpr (requires { t.points; }) {
            return shift_points(t.points, s.points);
          } else {
            t.x = s.x + dx;
            t.y = s.y + dy;
            return true;
          }
        },
        target.data);
    if (placed) return;
  }
  target = source;
  target.translate(dx, dy);
}

bool append_stroke_point(Annotation& a, float x, float y) {
  std::vector<double>* points = nullptr;
  if (auto* pen = a.get_if<Annotation::Pen>()) points = &pen->points;
  if (auto* hl = a.get_if<Annotation::Highlight>()) points = &hl->points;
  if (!points) return false;
  const std::size_t n = points->size();
  if (n >= 2 && (*points)[n - 2] == static_cast<double>(x) && (*points)[n - 1] == static_cast<double>(y)) return false;
  points->push_back(x);
  points->push_back(y);
  return true;
}

std::optional<std::string> hit_test(const AnnotationList& annotations, double x, double y, float zoom) {
  const double t = 4 / std::max(static_cast<double>(zoom), 0.01);
  for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
    if (hits(*it, x, y, t)) return it->id();
  }
  return std::nullopt;
}

std::vector<std::string> annotations_in_rect(const AnnotationList& annotations, const QRectF& rect) {
  std::vector<std::string> ids;
  for (const auto& a : annotations) {
    const AnnotationBounds b = a.bounds();
    if (b.max_x >= rect.left() && b.min_x <= rect.right() && b.max_y >= rect.top() && b.min_y <= rect.bottom()) {
      ids.push_back(a.id());
    }
  }
  return ids;
}

std::string format_number_label(std::string_view style, double value) {
  const double rounded = std::round(value);
  const auto n = static_cast<std::uint64_t>(std::clamp(std::isnan(rounded) ? 1.0 : rounded, 1.0, 4294967295.0));
  if (style == "roman") return roman(n);
  if (style == "alpha-upper") return letters(n, 'A');
  if (style == "alpha-lower") return letters(n, 'a');
  return std::to_string(n);
}

}  // namespace marvokel::editor::gestures
