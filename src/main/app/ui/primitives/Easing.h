#pragma once

namespace marvokel::primitives {

// The control points of a CSS cubic-bezier() timing curve; the end points
// are (0, 0) and (1, 1).
struct CubicBezier {
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
};

// The eased value of `progress` (clamped to [0, 1]): up to six Newton steps
// find the curve parameter whose x is the progress, then its y.
float cubic_bezier(const CubicBezier& curve, float progress);

// The kit's enter and exit easing, cubic-bezier(0, 0, 0.2, 1).
inline constexpr CubicBezier kEaseOut{0, 0, 0.2f, 1};

}  // namespace marvokel::primitives
