#include "app/render/AnnotationRaster.h"

#include <cmath>
#include <numbers>

#include "app/editor/text_render/TextRender.h"
#include "app/render/AnnotationGeometry.h"
#include "app/render/Freehand.h"
#include "app/render/Redaction.h"
#include "app/render/Shapes.h"
#include "app/theme/color/Color.h"

namespace marvokel::annotations {
namespace {

using canvas::ColorF;
using canvas::RasterCanvas;
using editor::Annotation;

const ColorF kBlack{0, 0, 0, 1};
const ColorF kTransparent{0, 0, 0, 0};

ColorF solid_or_black(std::string_view text) { return color::parse_or(text, kBlack); }
ColorF optional_fill(const std::optional<std::string>& text) {
  return text ? color::parse_or(*text, kTransparent) : kTransparent;
}

void draw_pen(RasterCanvas& canvas, const Annotation::Pen& pen) {
  const std::vector<freehand::Vec2> outline = freehand::pen_outline(pen.points, pen.stroke_width);
  if (outline.empty()) return;
  std::vector<QPointF> points;
  points.reserve(outline.size());
  for (const auto& p : outline) points.emplace_back(float(p.x), float(p.y));
  canvas.fill_path(midpoint_loop(points), solid_or_black(pen.stroke));
}

void draw_highlight(RasterCanvas& canvas, const Annotation::Highlight& highlight) {
  const std::vector<QPointF> band = highlight_outline(highlight.points, highlight.stroke_width);
  if (band.empty()) return;
  QPainterPath path;
  path.moveTo(band[0]);
  for (std::size_t i = 1; i < band.size(); ++i) path.lineTo(band[i]);
  path.closeSubpath();
  canvas.save();
  const float alpha = canvas.global_alpha * float(highlight.opacity);
  canvas.global_alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  canvas.fill_path_with_blend(path, color::parse_or(highlight.fill, kBlack), canvas::BlendMode::Multiply);
  canvas.restore();
}

void draw_rectangle(RasterCanvas& canvas, const Annotation::Rectangle& r) {
  const QRectF rect = render::normalised_rect(r.x, r.y, r.width, r.height);
  const auto path = render::rounded_rect_path(float(rect.x()), float(rect.y()), float(rect.width()),
                                              float(rect.height()), 1);
  if (!path) return;
  if (r.fill) canvas.fill_path(*path, optional_fill(r.fill));
  canvas.stroke_path(*path, solid_or_black(r.stroke), default_stroke(r.stroke_width));
}

void draw_circle(RasterCanvas& canvas, const Annotation::Circle& c) {
  const auto path = render::circle_path(float(c.x), float(c.y), float(c.radius));
  if (!path) return;
  if (c.fill) canvas.fill_path(*path, optional_fill(c.fill));
  canvas.stroke_path(*path, solid_or_black(c.stroke), default_stroke(c.stroke_width));
}

void draw_line(RasterCanvas& canvas, const Annotation::Line& line) {
  QPainterPath path;
  path.moveTo(line.points[0], line.points[1]);
  path.lineTo(line.points[2], line.points[3]);
  canvas::Stroke stroke = default_stroke(line.stroke_width);
  stroke.cap = canvas::LineCap::Round;
  canvas.stroke_path(path, solid_or_black(line.stroke), stroke);
}

void draw_arrow(RasterCanvas& canvas, const Annotation::Arrow& arrow) {
  const QPointF tail(arrow.points[0], arrow.points[1]);
  const QPointF tip(arrow.points[2], arrow.points[3]);
  const std::optional<std::string_view> style =
      arrow.arrow_style ? std::optional<std::string_view>(*arrow.arrow_style) : std::nullopt;
  const auto control = arrow_control_point(arrow.points, style, arrow.bend_offset);

  canvas::Stroke stroke;
  stroke.width = float(arrow.stroke_width);
  stroke.miter_limit = 4;
  stroke.cap = canvas::LineCap::Round;
  stroke.join = canvas::LineJoin::Round;
  const ColorF paint = solid_or_black(arrow.stroke);

  QPainterPath shaft;
  shaft.moveTo(tail);
  if (control) {
    shaft.quadTo(*control, tip);
  } else {
    shaft.lineTo(tip);
  }
  canvas.stroke_path(shaft, paint, stroke);

  const double size = arrow_head_size(arrow.stroke_width);
  const QPointF from_tip = control.value_or(tail);
  draw_arrow_head(canvas, paint, stroke, tip, std::atan2(tip.y() - from_tip.y(), tip.x() - from_tip.x()), size);
  const std::string_view name = style.value_or("standard");
  if (name == "double" || name == "double-curved") {
    const QPointF from_tail = control.value_or(tip);
    draw_arrow_head(canvas, paint, stroke, tail, std::atan2(tail.y() - from_tail.y(), tail.x() - from_tail.x()),
                    size);
  }
}

void draw_text_annotation(RasterCanvas& canvas, const Annotation::Text& text) {
  if (text.text.empty()) return;
  const std::string_view family = text.font_family ? std::string_view(*text.font_family) : "sans";
  const float size = float(text.font_size);
  const text_render::TextMetrics m = text_render::measure_text(text.text, family, false, size);
  const float line = m.ascent + m.descent > 0 ? m.ascent + m.descent : size;
  const editor::Offset padding = text.background_padding.value_or(editor::Offset{});
  const QRectF box(text.x - padding.x, text.y - padding.y, m.width + 2 * padding.x, line + 2 * padding.y);

  canvas.save();
  if (text.rotation) {
    const QPointF centre = box.center();
    const float radians = float(*text.rotation) * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    canvas.translate(float(centre.x()), float(centre.y()));
    canvas.set_transform(canvas.transform().concat(canvas::Transform{c, -s, s, c, 0, 0}));
    canvas.translate(float(-centre.x()), float(-centre.y()));
  }
  if (text.background_color) {
    const float radius = float(text.background_radius.value_or(4));
    if (const auto path = render::rounded_rect_path(float(box.x()), float(box.y()), float(box.width()),
                                                    float(box.height()), radius)) {
      canvas.fill_path(*path, color::parse_or(*text.background_color, kTransparent));
    }
  }
  text_render::draw_text(canvas, text.text, family, false, size, float(text.x), float(text.y) + m.ascent,
                         solid_or_black(text.fill), false, false);
  canvas.restore();
}

void draw_number(RasterCanvas& canvas, const Annotation::Number& number) {
  const double r = number_badge_size(number.size);
  const ColorF fill = solid_or_black(number.fill);
  if (const auto circle = render::circle_path(float(number.x), float(number.y), float(r))) {
    canvas.fill_path(*circle, fill);
  }
  const auto [r8, g8, b8, a8] = fill.to_rgba8();
  const double luminance = 0.299 * r8 / 255 + 0.587 * g8 / 255 + 0.114 * b8 / 255;
  const ColorF label = luminance > 0.5 ? kBlack : ColorF{1, 1, 1, 1};
  text_render::draw_text(canvas, number.display_value, "sans", true, float(r), float(number.x), float(number.y),
                         label, true, true);
}

void draw_redact_shape(RasterCanvas& canvas, const Annotation::Redact& redact) {
  const QRectF rect = render::normalised_rect(redact.x, redact.y, redact.width, redact.height);
  const RedactStrength strength = redact_intensity(redact.intensity);
  if (redact.style == "pixelate") {
    pixelate_preview(canvas, rect.x(), rect.y(), rect.width(), rect.height(), strength.block);
  } else if (redact.style == "blur") {
    blur_region(canvas, false, rect.x(), rect.y(), rect.width(), rect.height(), std::max(strength.blur_radius, 1));
  } else {
    canvas.save();
    canvas.shadow.reset();
    fill_rect(canvas, rect, kBlack);
    canvas.restore();
  }
}

}  // namespace

void draw_annotation_shape(RasterCanvas& canvas, const Annotation& annotation) {
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, Annotation::Pen>) {
          draw_pen(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Highlight>) {
          draw_highlight(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Rectangle>) {
          draw_rectangle(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Circle>) {
          draw_circle(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Line>) {
          draw_line(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Arrow>) {
          draw_arrow(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Text>) {
          draw_text_annotation(canvas, kind);
        } else if constexpr (std::is_same_v<K, Annotation::Number>) {
          draw_number(canvas, kind);
        } else {
          draw_redact_shape(canvas, kind);
        }
      },
      annotation.data);
}

void draw_annotation(RasterCanvas& canvas, const Annotation& annotation, double drawing_scale) {
  const auto* redact = annotation.get_if<Annotation::Redact>();
  if (!redact) {
    draw_annotation_shape(canvas, annotation);
    return;
  }
  const RedactStrength strength = redact_intensity(redact->intensity);
  if (redact->style == "blackout") {
    blackout_export(canvas, redact->x, redact->y, redact->width, redact->height);
  } else if (redact->style == "pixelate") {
    pixelate_export(canvas, redact->x, redact->y, redact->width, redact->height, strength.block, drawing_scale);
  } else if (redact->style == "blur") {
    const QRectF rect = render::normalised_rect(redact->x, redact->y, redact->width, redact->height);
    blur_region(canvas, true, rect.x(), rect.y(), rect.width(), rect.height(),
                std::max(std::round(drawing_scale * strength.blur_radius), 1.0));
  } else {
    draw_annotation_shape(canvas, annotation);
  }
}

}  // namespace marvokel::annotations
