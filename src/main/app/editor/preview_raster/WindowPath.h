#pragma once

#include <QColor>
#include <QPainterPath>
#include <optional>
#include <span>
#include <string_view>

class QPainter;

namespace marvokel::window_path {

// Stroke options of window-space paths: round caps and joins, miter limit 4.
struct StrokeOptions {
  double width = 1;
};
inline constexpr double kMiterLimit = 4;

// A path under construction in window pixels, for filling or, with stroke
// options, for stroking.
struct PathBuilder {
  QPainterPath path;
  std::optional<StrokeOptions> stroke;
};

PathBuilder fill_builder();
// A stroking builder of line width max(width, 1).
PathBuilder stroke_options(double width);

void move_to(PathBuilder& builder, QPointF point);
void line_to(PathBuilder& builder, QPointF point);
void curve_to(PathBuilder& builder, QPointF control, QPointF to);
// The finished outline to fill: the path itself, or its stroke outline;
// none when the path is empty.
std::optional<QPainterPath> tessellate_path(const PathBuilder& builder);

// Annotation coordinates map to the window as (x * s + ox, y * s + oy).
struct Mapping {
  double ox = 0, oy = 0, s = 1;
  QPointF map(double x, double y) const { return QPointF(float(x * s + ox), float(y * s + oy)); }
};

// The colour of a colour text, quantised to 8 bits, its alpha multiplied by
// the opacity clamped to 0..1. Unknown texts are opaque black.
QColor path_color(std::string_view color, double opacity);

// Pen and highlight strokes from a flat [x0, y0, x1, y1, ...] list; fewer
// than two points draw nothing.
void paint_polyline(QPainter& painter, std::span<const double> flat_points, std::string_view color,
                    double stroke_width, double opacity, const Mapping& mapping);
void paint_rect(PathBuilder& builder, double x, double y, double w, double h, const Mapping& mapping);
// False, adding nothing, when r <= 0.
bool paint_circle(PathBuilder& builder, double cx, double cy, double r, const Mapping& mapping);
// The two barbs at a tip for a shaft angle (radians) and head length.
void paint_arrow_head(PathBuilder& builder, double tip_x, double tip_y, double angle, double head_length,
                      const Mapping& mapping);
// Fills or strokes the finished builder in the colour; an empty path paints
// nothing.
void paint_path(QPainter& painter, const PathBuilder& builder, std::string_view color, double opacity);
void paint_path(QPainter& painter, const PathBuilder& builder, const QColor& color);

}  // namespace marvokel::window_path
