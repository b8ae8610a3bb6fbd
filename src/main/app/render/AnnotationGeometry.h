#pragma once

#include <QPainterPath>
#include <QPointF>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "app/render/RasterCanvas.h"

// Geometry that the annotation drawing shares with the on-screen canvas and
// the hit test: arrow bends and heads, the highlighter band, the smoothed
// pen path, and the stroke styles of each kind.
namespace marvokel::annotations {

// Pixel block size and blur radius of a redaction intensity (rounded half
// away from zero and clamped to 1..10; not a number counts as 5).
struct RedactStrength {
  int block = 0;
  int blur_radius = 0;
  bool operator==(const RedactStrength&) const = default;
};
RedactStrength redact_intensity(double intensity);

// The bend of an arrow from (x1, y1) to (x2, y2): midpoint + bendOffset when
// the offset exceeds 1 on either axis; otherwise a bow of 0.2 × the length
// to the left of the direction for "curved" and "double-curved"; none
// (straight) for every other style.
std::optional<QPointF> arrow_control_point(const std::array<double, 4>& points,
                                           std::optional<std::string_view> arrow_style,
                                           std::optional<editor::Offset> bend_offset);

// The two barbs of a head at the tip pointing along `angle`, each `size`
// long and π/6 off the shaft.
std::array<QPointF, 2> arrow_head_points(double tip_x, double tip_y, double angle, double size);

// The head as the two segments tip-barb, stroked (not filled).
void draw_arrow_head(canvas::RasterCanvas& canvas, const canvas::ColorF& paint, const canvas::Stroke& stroke,
                     QPointF tip, double angle, double size);

// Head length of an arrow of this stroke width: max(5 × width, 16).
double arrow_head_size(double stroke_width);

// The highlighter band around the complete pairs of `flat_points`, square
// ended: one side followed by the other reversed. Empty below two points.
std::vector<QPointF> highlight_outline(std::span<const double> flat_points, double width);

// Quadratic segments through the midpoints of a closed point list, each with
// the point between them as control point; empty for an empty list.
QPainterPath midpoint_loop(std::span<const QPointF> points);

// Rectangles and circles: butt caps, miter joins, miter limit 4.
canvas::Stroke default_stroke(double width);

}  // namespace marvokel::annotations
