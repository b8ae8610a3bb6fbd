#include "app/ui/primitives/Easing.h"

#include <algorithm>
#include <cmath>

namespace marvokel::primitives {
namespace {

constexpr int kNewtonSteps = 6;
constexpr float kFlatSlope = 0.000001f;

float coordinate(float t, float p1, float p2) {
  const float u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

float cubic_bezier(const CubicBezier& c, float progress) {
  const float x = std::clamp(progress, 0.0f, 1.0f);
  float t = x;
  for (int step = 0; step < kNewtonSteps; ++step) {
    const float u = 1 - t;
    const float slope = 3 * u * u * c.x1 + 6 * u * t * (c.x2 - c.x1) + 3 * t * t * (1 - c.x2);
    if (std::fabs(slope) < kFlatSlope) break;
    t = std::clamp(t - (coordinate(t, c.x1, c.x2) - x) / slope, 0.0f, 1.0f);
  }
  return coordinate(t, c.y1, c.y2);
}

}  // namespace marvokel::primitives
