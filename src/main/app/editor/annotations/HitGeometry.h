#pragma once

#include <QPointF>
#include <cstddef>
#include <optional>
#include <span>

#include "app/editor/annotations/Annotation.h"

// The primitive tests that annotation hit testing is built from. Coordinates
// are image pixels.
namespace marvokel::window {

// Outcome of the curve tests: near the curve, not near (for the winding test:
// the crossing was counted), or undecided (a coordinate is not finite, or the
// halving budget or depth ran out).
enum class CurveTest { Near, NotNear, Undecided };

// Halvings shared by all curve tests of one hit test.
struct CurveBudget {
  static constexpr std::size_t kMaxHalvings = 0x40000;
  std::size_t used = 0;
};

inline constexpr int kCurveDepth = 16;

bool all_finite(std::span<const double> values);
bool coords_finite(QPointF p, QPointF a, QPointF b);

// Distance from P to the segment A-B (to A when A equals B); infinite when a
// coordinate is not finite or the squared length overflows.
double segment_distance(QPointF p, QPointF a, QPointF b);

// Inside the rectangle with corners rounded by `radius` (limited to half the
// sides and to at least 0); edges count as inside; false for an empty rectangle.
bool rounded_rect_contains(double x, double y, double width, double height, double radius, QPointF p);

// Adds the crossing of edge A-B with the horizontal line through P to a
// non-zero winding count.
void winding_crossing(int& winding, QPointF p, QPointF a, QPointF b);

// Whether P lies within `tolerance` of the quadratic curve; `scale` (screen
// points per image pixel) decides when a piece is flat enough.
CurveTest curve_near(QPointF start, QPointF control, QPointF end, QPointF p, double tolerance, double scale,
                     CurveBudget& budget, int depth = kCurveDepth);

// Adds the curve's crossings to `winding`; Near when P lies on the curve
// within the tolerance.
CurveTest curve_winding(QPointF start, QPointF control, QPointF end, QPointF p, double tolerance, double scale,
                        int& winding, CurveBudget& budget, int depth = kCurveDepth);

// Bounds over the complete pairs, skipping values that are not numbers; none
// below one pair.
std::optional<editor::AnnotationBounds> point_list_bounds(std::span<const double> points);

// Inside the list's bounds grown by 4 (a list without a pair counts as (0, 0)).
bool polyline_hit_box(std::span<const double> points, QPointF p);

// Within `tolerance` of either barb of an arrow head at `tip` pointing along `angle`.
bool arrow_head_near(QPointF p, QPointF tip, double angle, double head_length, double tolerance);

}  // namespace marvokel::window
