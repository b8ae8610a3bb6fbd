#include "app/editor/preview_raster/PreviewAnnotation.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "app/editor/export/CompositionGeometry.h"
#include "app/render/AnnotationGeometry.h"
#include "app/render/AnnotationRaster.h"
#include "app/render/Freehand.h"
#include "app/render/Shapes.h"
#include "app/theme/color/Color.h"
#include "app/util/Rounding.h"

namespace marvokel::preview_raster {

namespace {

using editor::Annotation;

// Geometric lengths enter the relative key at 1/1024 of a pixel.
std::int64_t quantised(double v) {
  const double q = round_half_away(v * 1024);
  return std::isfinite(q) ? std::int64_t(std::clamp(q, -9.2e18, 9.2e18)) : 0;
}

void hash_points(ContentHasher& h, const std::vector<double>& points) {
  h.u64(points.size());
  for (double p : points) h.f64(p);
}

void hash_offset(ContentHasher& h, const std::optional<editor::Offset>& offset) {
  h.byte(offset ? 1 : 0);
  if (offset) h.f64(offset->x).f64(offset->y);
}

void hash_relative_offset(ContentHasher& h, const std::optional<editor::Offset>& offset) {
  h.byte(offset ? 1 : 0);
  if (offset) h.i64(quantised(offset->x)).i64(quantised(offset->y));
}

QRectF from_bounds(const editor::AnnotationBounds& b) {
  return QRectF(QPointF(b.min_x, b.min_y), QPointF(b.max_x, b.max_y));
}

QRectF grown(QRectF r, double by) { return r.adjusted(-by, -by, by, by); }

std::optional<std::string_view> style_view(const std::optional<std::string>& style) {
  return style ? std::optional<std::string_view>(*style) : std::nullopt;
}

std::vector<QPointF> to_points(const std::vector<freehand::Vec2>& points) {
  std::vector<QPointF> out;
  out.reserve(points.size());
  for (const auto& p : points) out.emplace_back(p.x, p.y);
  return out;
}

}  // namespace

AnnotationKind kind_of(const Annotation& a) { return AnnotationKind(std::uint8_t(a.kind()) + 1); }

const std::string& id_of(const Annotation& a) { return a.id(); }

std::string_view redaction_style(const Annotation& a) {
  const auto* r = a.get_if<Annotation::Redact>();
  return r ? std::string_view(r->style) : std::string_view();
}

bool is_sampler(const Annotation& a) {
  const auto style = redaction_style(a);
  return a.kind() == editor::AnnotationKind::Redact && (style == "blur" || style == "pixelate");
}

bool is_blackout(const Annotation& a) {
  return a.kind() == editor::AnnotationKind::Redact && redaction_style(a) == "blackout";
}

bool is_filled_kind(const Annotation& a) {
  switch (a.kind()) {
    case editor::AnnotationKind::Highlight:
    case editor::AnnotationKind::Rectangle:
    case editor::AnnotationKind::Circle:
    case editor::AnnotationKind::Redact:
      return true;
    default:
      return false;
  }
}

void hash_annotation(ContentHasher& h, const Annotation& a) {
  h.byte(std::uint8_t(kind_of(a)));
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        h.text(k.id);
        if constexpr (std::is_same_v<K, Annotation::Pen>) {
          hash_points(h, k.points);
          h.text(k.stroke).f64(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Highlight>) {
          hash_points(h, k.points);
          h.text(k.fill).f64(k.opacity).f64(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Rectangle>) {
          h.f64(k.x).f64(k.y).f64(k.width).f64(k.height).text(k.stroke).f64(k.stroke_width).optional_text(k.fill);
        } else if constexpr (std::is_same_v<K, Annotation::Circle>) {
          h.f64(k.x).f64(k.y).f64(k.radius).text(k.stroke).f64(k.stroke_width).optional_text(k.fill);
        } else if constexpr (std::is_same_v<K, Annotation::Line>) {
          for (double p : k.points) h.f64(p);
          h.text(k.stroke).f64(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Arrow>) {
          for (double p : k.points) h.f64(p);
          h.text(k.stroke).f64(k.stroke_width).optional_text(k.arrow_style);
          hash_offset(h, k.bend_offset);
        } else if constexpr (std::is_same_v<K, Annotation::Text>) {
          h.f64(k.x).f64(k.y).text(k.text).f64(k.font_size).text(k.fill).optional_text(k.font_family);
          h.optional_text(k.background_color).optional_f64(k.background_opacity);
          hash_offset(h, k.background_padding);
          h.optional_f64(k.background_radius).optional_f64(k.rotation);
        } else if constexpr (std::is_same_v<K, Annotation::Number>) {
          h.f64(k.x).f64(k.y).f64(k.value).text(k.display_value).text(k.fill).text(k.size);
        } else if constexpr (std::is_same_v<K, Annotation::Redact>) {
          h.f64(k.x).f64(k.y).f64(k.width).f64(k.height).text(k.style).f64(k.intensity);
        }
      },
      a.data);
}

void hash_annotation_relative(ContentHasher& h, const Annotation& a) {
  h.byte(std::uint8_t(kind_of(a)));
  const auto origin = a.origin();
  const auto rel_points = [&](const auto& points) {
    h.u64(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      h.i64(quantised(points[i] - (i % 2 == 0 ? origin.x : origin.y)));
    }
  };
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Annotation::Pen>) {
          rel_points(k.points);
          h.text(k.stroke).f64(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Highlight>) {
          rel_points(k.points);
          h.text(k.fill).f64(k.opacity).f64(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Rectangle>) {
          h.i64(quantised(k.width)).i64(quantised(k.height)).text(k.stroke).f64(k.stroke_width).optional_text(k.fill);
        } else if constexpr (std::is_same_v<K, Annotation::Circle>) {
          h.i64(quantised(k.radius)).text(k.stroke).f64(k.stroke_width).optional_text(k.fill);
        } else if constexpr (std::is_same_v<K, Annotation::Line>) {
          h.i64(quantised(k.points[2] - k.points[0])).i64(quantised(k.points[3] - k.points[1]));
          h.text(k.stroke).f64(k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Arrow>) {
          h.i64(quantised(k.points[2] - k.points[0])).i64(quantised(k.points[3] - k.points[1]));
          h.text(k.stroke).f64(k.stroke_width).optional_text(k.arrow_style);
          hash_relative_offset(h, k.bend_offset);
        } else if constexpr (std::is_same_v<K, Annotation::Text>) {
          h.text(k.text).f64(k.font_size).text(k.fill).optional_text(k.font_family);
          h.optional_text(k.background_color).optional_f64(k.background_opacity);
          hash_relative_offset(h, k.background_padding);
          h.optional_f64(k.background_radius).optional_f64(k.rotation);
        } else if constexpr (std::is_same_v<K, Annotation::Number>) {
          h.f64(k.value).text(k.display_value).text(k.fill).text(k.size);
        } else if constexpr (std::is_same_v<K, Annotation::Redact>) {
          h.i64(quantised(k.width)).i64(quantised(k.height)).text(k.style).f64(k.intensity);
        }
      },
      a.data);
}

QRectF annotation_bounds(const Annotation& a) { return from_bounds(a.bounds()); }

QPointF annotation_origin(const Annotation& a) {
  const auto o = a.origin();
  return QPointF(o.x, o.y);
}

Annotation moved_by(const Annotation& a, double dx, double dy) {
  Annotation copy = a;
  copy.translate(dx, dy);
  return copy;
}

QRectF redaction_rect(const Annotation& a) {
  const auto* r = a.get_if<Annotation::Redact>();
  if (!r) return QRectF();
  return QRectF(r->width < 0 ? r->x + r->width : r->x, r->height < 0 ? r->y + r->height : r->y, std::abs(r->width),
                std::abs(r->height));
}

QRectF raster_bounds(const Annotation& a, double image_scale, double s) {
  const QRectF box = annotation_bounds(a);
  return std::visit(
      [&](const auto& k) -> QRectF {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Annotation::Pen>) {
          return grown(box, 2 * k.stroke_width + 2);
        } else if constexpr (std::is_same_v<K, Annotation::Highlight> || std::is_same_v<K, Annotation::Line> ||
                             std::is_same_v<K, Annotation::Rectangle> || std::is_same_v<K, Annotation::Circle>) {
          return grown(box, k.stroke_width / 2 + 2);
        } else if constexpr (std::is_same_v<K, Annotation::Arrow>) {
          QRectF r = box;
          const auto control = annotations::arrow_control_point(k.points, style_view(k.arrow_style), k.bend_offset);
          if (control) {
            r = QRectF(QPointF(std::min(r.left(), control->x()), std::min(r.top(), control->y())),
                       QPointF(std::max(r.right(), control->x()), std::max(r.bottom(), control->y())));
          }
          return grown(r, k.stroke_width / 2 + std::max(5 * k.stroke_width, 16.0) + 2);
        } else if constexpr (std::is_same_v<K, Annotation::Text>) {
          const auto t = a.text_size();
          if (!t) return box;
          const double angle = t->rotation * M_PI / 180;
          const double hw = t->width / 2, hh = t->height / 2;
          const double ex = std::abs(hw * std::cos(angle)) + std::abs(hh * std::sin(angle));
          const double ey = std::abs(hw * std::sin(angle)) + std::abs(hh * std::cos(angle));
          return grown(QRectF(t->center_x - ex, t->center_y - ey, 2 * ex, 2 * ey), k.font_size / 2 + 4);
        } else if constexpr (std::is_same_v<K, Annotation::Number>) {
          return grown(box, annotations::number_badge_size(k.size));
        } else {
          if (k.style == "blur") {
            const double radius = annotations::redact_intensity(k.intensity).blur_radius;
            const double c = 2 * std::max(round_half_away(radius * image_scale), 1.0) + 2 / std::max(s, 1e-9);
            return grown(box, c);
          }
          return grown(box, 1);
        }
      },
      a.data);
}

void paint_annotation_pass(canvas::RasterCanvas& canvas, LayerItemKind kind, const Annotation& a,
                           double image_scale) {
  if (kind == LayerItemKind::Draw) {
    annotations::draw_annotation(canvas, a, image_scale);
    return;
  }
  if (a.kind() != editor::AnnotationKind::Redact) return;
  const QRectF r = redaction_rect(a);
  const auto path = render::rounded_rect_path(float(r.x()), float(r.y()), float(r.width()), float(r.height()), 2);
  if (path) canvas.fill_path(*path, canvas::ColorF{0, 0, 0, 1});
}

void draw_plain_highlight(canvas::RasterCanvas& canvas, const Annotation& a) {
  const auto* k = a.get_if<Annotation::Highlight>();
  if (!k) return;
  const auto band = annotations::highlight_outline(k->points, k->stroke_width);
  if (band.size() < 3) return;
  QPainterPath path;
  path.moveTo(band[0]);
  for (std::size_t i = 1; i < band.size(); ++i) path.lineTo(band[i]);
  path.closeSubpath();
  canvas.save();
  canvas.global_alpha = float(std::clamp(k->opacity * canvas.global_alpha, 0.0, 1.0));
  canvas.fill_path(path, color::parse_or(k->fill, canvas::ColorF{0, 0, 0, 1}));
  canvas.restore();
}

void draw_single(canvas::RasterCanvas& canvas, const Annotation& a) {
  if (a.kind() == editor::AnnotationKind::Highlight) {
    draw_plain_highlight(canvas, a);
  } else {
    annotations::draw_annotation_shape(canvas, a);
  }
}

AnnotationView view_of(const Annotation& a) {
  AnnotationView v;
  v.kind = kind_of(a);
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Annotation::Pen>) {
          v.points = k.points;
          v.stroke = k.stroke;
          v.stroke_width = k.stroke_width;
          v.pen_outline = to_points(freehand::pen_outline(k.points, k.stroke_width));
        } else if constexpr (std::is_same_v<K, Annotation::Highlight>) {
          v.points = k.points;
          v.fill = k.fill;
          v.opacity = k.opacity;
          v.stroke_width = k.stroke_width;
          v.highlight_band = annotations::highlight_outline(k.points, k.stroke_width);
        } else if constexpr (std::is_same_v<K, Annotation::Rectangle>) {
          v.x = k.x, v.y = k.y, v.width = k.width, v.height = k.height;
          v.stroke = k.stroke;
          v.stroke_width = k.stroke_width;
          v.fill = k.fill;
        } else if constexpr (std::is_same_v<K, Annotation::Circle>) {
          v.x = k.x, v.y = k.y, v.radius = k.radius;
          v.stroke = k.stroke;
          v.stroke_width = k.stroke_width;
          v.fill = k.fill;
        } else if constexpr (std::is_same_v<K, Annotation::Line>) {
          v.points.assign(k.points.begin(), k.points.end());
          v.stroke = k.stroke;
          v.stroke_width = k.stroke_width;
        } else if constexpr (std::is_same_v<K, Annotation::Arrow>) {
          v.points.assign(k.points.begin(), k.points.end());
          v.stroke = k.stroke;
          v.stroke_width = k.stroke_width;
          v.arrow_control = annotations::arrow_control_point(k.points, style_view(k.arrow_style), k.bend_offset);
          const std::string style = k.arrow_style.value_or("standard");
          v.double_headed = style == "double" || style == "double-curved";
        } else if constexpr (std::is_same_v<K, Annotation::Text>) {
          v.x = k.x, v.y = k.y;
          v.fill = k.fill;
          v.rotation = k.rotation.value_or(0);
          if (const auto t = a.text_size()) v.text_box = QRectF(t->left, t->top, t->width, t->height);
        } else if constexpr (std::is_same_v<K, Annotation::Number>) {
          v.x = k.x, v.y = k.y;
          v.fill = k.fill;
          v.badge_radius = annotations::number_badge_size(k.size);
        } else if constexpr (std::is_same_v<K, Annotation::Redact>) {
          v.x = k.x, v.y = k.y, v.width = k.width, v.height = k.height;
          v.style = k.style;
        }
      },
      a.data);
  return v;
}

}  // namespace marvokel::preview_raster
