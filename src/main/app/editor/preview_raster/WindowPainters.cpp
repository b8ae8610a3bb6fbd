#include "app/editor/preview_raster/WindowPainters.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "app/editor/preview_raster/LayerRaster.h"
#include "app/editor/preview_raster/PreviewAnnotation.h"
#include "app/editor/preview_raster/PreviewCaches.h"
#include "app/editor/preview_raster/WindowPath.h"
#include "app/render/AnnotationGeometry.h"

namespace marvokel::preview_raster {

namespace {

constexpr float kPi32 = 3.14159265f;

QRectF normalised(double x, double y, double w, double h) {
  return QRectF(w < 0 ? x + w : x, h < 0 ? y + h : y, std::abs(w), std::abs(h));
}

QColor colour(std::string_view text, double opacity = 1) { return window_path::path_color(text, opacity); }

// Strokes a window-space path w document units wide (at least 1 window
// pixel, or exactly w * zoom for circles).
void stroke(QPainter& painter, const QPainterPath& path, QColor color, double width_px) {
  if (path.isEmpty() || color.alpha() == 0 || !(width_px > 0)) return;
  QPainterPathStroker stroker;
  stroker.setWidth(width_px);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setMiterLimit(4);
  painter.fillPath(stroker.createStroke(path), color);
}

double line_width(double w, const WindowMapping& m) { return std::max(w * m.zoom, 1.0); }

QPainterPath polygon(const std::vector<QPointF>& points, const WindowMapping& m, bool close) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(m.map(points[0].x(), points[0].y()));
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(m.map(points[i].x(), points[i].y()));
  if (close) path.closeSubpath();
  return path;
}

QPainterPath rect_path(QRectF r, const WindowMapping& m) {
  return polygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, m, true);
}

QPainterPath circle_path(double cx, double cy, double r, const WindowMapping& m) {
  QPainterPath path;
  if (!(r > 0)) return path;
  const QPointF c = m.map(cx, cy);
  const double radius = r * m.zoom;
  const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  path.moveTo(c.x() - radius, c.y());
  path.arcTo(box, 180, 180);
  path.arcTo(box, 0, 180);
  path.closeSubpath();
  return path;
}

// Quadratic curves through the midpoints of a closed outline, in the window.
QPainterPath midpoint_loop(const std::vector<QPointF>& q, const WindowMapping& m) {
  return QTransform(m.zoom, 0, 0, m.zoom, m.origin.x(), m.origin.y()).map(annotations::midpoint_loop(q));
}

// The text box grown by `grow`, its corners turned about the box centre.
std::vector<QPointF> text_corners(const AnnotationView& v, double grow) {
  const QRectF box = v.text_box.adjusted(-grow, -grow, grow, grow);
  const QPointF c = v.text_box.center();
  const double a = v.rotation * M_PI / 180;
  std::vector<QPointF> out;
  for (QPointF p : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    out.emplace_back(c.x() + dx * std::cos(a) - dy * std::sin(a), c.y() + dx * std::sin(a) + dy * std::cos(a));
  }
  return out;
}

// Shaft and heads of an arrow in window space.
std::pair<QPainterPath, QPainterPath> arrow_paths(const AnnotationView& v, const WindowMapping& m) {
  QPainterPath shaft, heads;
  if (v.points.size() < 4) return {shaft, heads};
  const QPointF p1(v.points[0], v.points[1]), p2(v.points[2], v.points[3]);
  const double head = std::max(5 * v.stroke_width, 16.0);
  shaft.moveTo(m.map(p1.x(), p1.y()));
  if (v.arrow_control) {
    shaft.quadTo(m.map(v.arrow_control->x(), v.arrow_control->y()), m.map(p2.x(), p2.y()));
  } else {
    shaft.lineTo(m.map(p2.x(), p2.y()));
  }
  const auto add_head = [&](QPointF tip, QPointF from) {
    const double a = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    for (double spread : {-0.5, 0.5}) {
      const double b = a + double(kPi32) + spread;
      heads.moveTo(m.map(tip.x(), tip.y()));
      heads.lineTo(m.map(tip.x() + std::cos(b) * head, tip.y() + std::sin(b) * head));
    }
  };
  add_head(p2, v.arrow_control.value_or(p1));
  if (v.double_headed) add_head(p1, v.arrow_control.value_or(p2));
  return {shaft, heads};
}

// A rounded quad: bounds in window pixels, radius, fill and border.
void quad(QPainter& painter, QRectF bounds, double radius, std::optional<QColor> fill, double border,
          std::optional<QColor> border_color) {
  if (!(bounds.width() > 0) || !(bounds.height() > 0)) return;
  QPainterPath outer;
  outer.addRoundedRect(bounds, radius, radius);
  if (fill && fill->alpha() > 0) painter.fillPath(outer, *fill);
  if (border > 0 && border_color && border_color->alpha() > 0) {
    QPainterPath inner;
    const double inner_radius = std::max(radius - border, 0.0);
    inner.addRoundedRect(bounds.adjusted(border, border, -border, -border), inner_radius, inner_radius);
    painter.fillPath(outer.subtracted(inner), *border_color);
  }
}

QRectF window_rect(QRectF r, const WindowMapping& m) {
  return QRectF(m.map(r.left(), r.top()), QSizeF(r.width() * m.zoom, r.height() * m.zoom));
}

void vector_halo(QPainter& painter, const AnnotationView& v, QColor sel, const WindowMapping& m) {
  switch (v.kind) {
    case AnnotationKind::pen:
      stroke(painter, midpoint_loop(v.pen_outline, m), sel, line_width(2, m));
      break;
    case AnnotationKind::highlight:
      stroke(painter, polygon(v.highlight_band, m, true), sel, line_width(3, m));
      break;
    case AnnotationKind::rectangle:
      stroke(painter, rect_path(normalised(v.x, v.y, v.width, v.height), m), sel, line_width(v.stroke_width + 6, m));
      break;
    case AnnotationKind::circle:
      stroke(painter, circle_path(v.x, v.y, v.radius, m), sel, (v.stroke_width + 6) * m.zoom);
      break;
    case AnnotationKind::line:
      if (v.points.size() >= 4) {
        stroke(painter, polygon({{v.points[0], v.points[1]}, {v.points[2], v.points[3]}}, m, false), sel,
               line_width(v.stroke_width + 6, m));
      }
      break;
    case AnnotationKind::arrow: {
      const auto [shaft, heads] = arrow_paths(v, m);
      stroke(painter, shaft, sel, line_width(v.stroke_width + 6, m));
      stroke(painter, heads, sel, line_width(v.stroke_width + 4, m));
      break;
    }
    case AnnotationKind::text:
      stroke(painter, polygon(text_corners(v, 2), m, true), sel, line_width(4, m));
      break;
    case AnnotationKind::number:
      stroke(painter, circle_path(v.x, v.y, v.badge_radius + 3, m), sel, 6 * m.zoom);
      break;
    case AnnotationKind::redaction:
      stroke(painter, rect_path(normalised(v.x, v.y, v.width, v.height), m), sel, line_width(6, m));
      break;
  }
}

// The halo of a freehand stroke during a move, rasterised once per shape
// and scale and reused as it follows the pointer.
bool raster_halo(QPainter& painter, const editor::Annotation& annotation, const AnnotationView& v, QColor sel,
                 double r, const WindowMapping& m) {
  const double w = v.kind == AnnotationKind::pen ? 2 : 3;
  const std::array<std::uint8_t, 4> bytes = {
      std::uint8_t(std::clamp(std::lround(sel.redF() * 255), 0L, 255L)),
      std::uint8_t(std::clamp(std::lround(sel.greenF() * 255), 0L, 255L)),
      std::uint8_t(std::clamp(std::lround(sel.blueF() * 255), 0L, 255L)),
      std::uint8_t(std::clamp(std::lround(sel.alphaF() * 255), 0L, 255L))};
  ContentHasher h;
  h.byte(1);
  hash_annotation_relative(h, annotation);
  h.f64(r).f32(float(w));
  for (auto b : bytes) h.byte(b);
  const std::uint64_t key = h.finish();
  const QPointF origin = annotation_origin(annotation);
  auto& store = cache_slot_b();
  auto it = store.find(key);
  if (it == store.end()) {
    const editor::Annotation local = moved_by(annotation, -origin.x(), -origin.y());
    const AnnotationView lv = view_of(local);
    const QRectF b = raster_bounds(local, 1, r).adjusted(-(w + 2), -(w + 2), w + 2, w + 2);
    const auto g = layer_geometry(b, r);
    if (!g) return false;
    auto canvas = canvas::RasterCanvas::create(g->pixel_width, g->pixel_height);
    if (!canvas) return false;
    canvas->translate(float(-g->px0), float(-g->py0));
    canvas->scale(float(g->scale), float(g->scale));
    const WindowMapping identity{QPointF(0, 0), 1};
    const QPainterPath outline = lv.kind == AnnotationKind::pen ? midpoint_loop(lv.pen_outline, identity)
                                                               : polygon(lv.highlight_band, identity, true);
    if (outline.isEmpty()) return false;
    canvas::Stroke stroke_style;
    stroke_style.width = float(w);
    stroke_style.miter_limit = 4;
    stroke_style.cap = canvas::LineCap::Round;
    stroke_style.join = canvas::LineJoin::Round;
    canvas->stroke_path(outline, canvas::ColorF::from_rgba8(bytes[0], bytes[1], bytes[2], bytes[3]), stroke_style);
    auto image = to_screen_image(std::move(*canvas).into_pixmap());
    if (!image) return false;
    it = store.emplace(key, AnnotationRasterEntry{image, g->rect.x(), g->rect.y(), g->rect.width(),
                                                  g->rect.height(), paint_counter()})
             .first;
  }
  it->second.last_use = paint_counter();
  const auto& e = it->second;
  painter.drawImage(QRectF(m.map(origin.x() + e.x, origin.y() + e.y), QSizeF(e.width * m.zoom, e.height * m.zoom)),
                    e.image->pixels);
  return true;
}

}  // namespace

void paint_selection_halo(QPainter& painter, const editor::Annotation& annotation, QColor selection, bool move,
                          double raster_scale, const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const bool stroke_kind = v.kind == AnnotationKind::pen || v.kind == AnnotationKind::highlight;
  if (!(move && raster_scale > 0 && stroke_kind && raster_halo(painter, annotation, v, selection, raster_scale, m))) {
    vector_halo(painter, v, selection, m);
  }
  painter.restore();
}

void paint_selection_decoration(QPainter& painter, const editor::Annotation& annotation, QColor selection,
                                bool move, double raster_scale, const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (v.kind == AnnotationKind::rectangle) {
    const double r = v.stroke_width / 2 + 3;
    const QRectF box = normalised(v.x, v.y, v.width, v.height).adjusted(-r, -r, r, r);
    quad(painter, window_rect(box, m), (r + 1) * m.zoom, std::nullopt, 3 * m.zoom, selection);
  } else if (v.kind == AnnotationKind::circle) {
    stroke(painter, circle_path(v.x, v.y, v.radius + v.stroke_width / 2 + 1.5, m), selection, 3 * m.zoom);
  } else {
    painter.restore();
    paint_selection_halo(painter, annotation, selection, move, raster_scale, m);
    return;
  }
  painter.restore();
}

void paint_in_progress_stroke(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  const bool pen = v.kind == AnnotationKind::pen;
  const QColor color = pen ? colour(v.stroke, 1) : colour(v.fill.value_or(""), std::clamp(v.opacity, 0.0, 1.0));
  if (v.points.size() < 2) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (v.points.size() < 4) {
    const QPainterPath dot = circle_path(v.points[0], v.points[1], std::max(v.stroke_width / 2, 0.5), m);
    if (!dot.isEmpty() && color.alpha() > 0) painter.fillPath(dot, color);
  } else {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i + 1 < v.points.size(); i += 2) points.emplace_back(v.points[i], v.points[i + 1]);
    stroke(painter, polygon(points, m, false), color, line_width(v.stroke_width, m));
  }
  painter.restore();
}

void paint_in_progress_rectangle(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  const QRectF r = normalised(v.x, v.y, v.width, v.height);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (v.fill && v.width != 0 && v.height != 0) quad(painter, window_rect(r, m), m.zoom, colour(*v.fill), 0, std::nullopt);
  if (v.stroke_width > 0) {
    const double half = v.stroke_width / 2;
    quad(painter, window_rect(r.adjusted(-half, -half, half, half), m), (half + 1) * m.zoom, std::nullopt,
         v.stroke_width * m.zoom, colour(v.stroke));
  }
  painter.restore();
}

void paint_vector_shape(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  switch (v.kind) {
    case AnnotationKind::rectangle: {
      const QPainterPath path = rect_path(normalised(v.x, v.y, v.width, v.height), m);
      if (v.fill) painter.fillPath(path, colour(*v.fill));
      stroke(painter, path, colour(v.stroke), line_width(v.stroke_width, m));
      break;
    }
    case AnnotationKind::circle: {
      const QPainterPath path = circle_path(v.x, v.y, v.radius, m);
      if (v.fill && !path.isEmpty()) painter.fillPath(path, colour(*v.fill));
      stroke(painter, path, colour(v.stroke), v.stroke_width * m.zoom);
      break;
    }
    case AnnotationKind::line:
      if (v.points.size() >= 4) {
        stroke(painter, polygon({{v.points[0], v.points[1]}, {v.points[2], v.points[3]}}, m, false), colour(v.stroke),
               line_width(v.stroke_width, m));
      }
      break;
    case AnnotationKind::arrow: {
      const auto [shaft, heads] = arrow_paths(v, m);
      stroke(painter, shaft, colour(v.stroke), line_width(v.stroke_width, m));
      stroke(painter, heads, colour(v.stroke), line_width(v.stroke_width, m));
      break;
    }
    case AnnotationKind::redaction:
      painter.fillPath(rect_path(normalised(v.x, v.y, v.width, v.height), m),
                       colour("#000000", v.style == "blackout" ? 1.0 : 0.85));
      break;
    default:
      break;
  }
  painter.restore();
}

void paint_blackout_quad(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  if (v.width == 0 || v.height == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  quad(painter, window_rect(normalised(v.x, v.y, v.width, v.height), m), 2 * m.zoom, QColor(0, 0, 0), 0, std::nullopt);
  painter.restore();
}

void paint_redaction_outline(QPainter& painter, const editor::Annotation& annotation, QColor selection,
                             const WindowMapping& m) {
  const AnnotationView v = view_of(annotation);
  const QRectF r = normalised(v.x, v.y, v.width, v.height);
  const QRectF bounds(m.origin.x() + r.left() * m.zoom - 1, m.origin.y() + r.top() * m.zoom - 1,
                      r.width() * m.zoom + 2, r.height() * m.zoom + 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  quad(painter, bounds, 2 * m.zoom, std::nullopt, 1, selection);
  painter.restore();
}

}  // namespace marvokel::preview_raster
