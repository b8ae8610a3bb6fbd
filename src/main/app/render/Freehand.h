#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// The ink outline of a pen stroke: a closed polygon around the sampled points
// whose width swells and thins with a simulated pen pressure, with round caps
// at both ends and fans at sharp turns. Deterministic: the same points and
// width give the same outline on every surface.
namespace marvokel::freehand {

struct Vec2 {
  double x = 0;
  double y = 0;
  bool operator==(const Vec2&) const = default;
};

struct StrokePoint {
  Vec2 point;
  Vec2 vector;  // unit vector from this point back to the previous one
  double pressure = 0;
  double distance = 0;        // from the previous point
  double running_length = 0;  // from the first point
};

struct StrokeOptions {
  double size = 0;
  double thinning = 0;
  double smoothing = 0;
  double streamline = 0;
  bool simulate_pressure = true;
};

// What the pen always uses for a stroke of `stroke_width`.
StrokeOptions pen_options(double stroke_width);

// Streamlines the sampled pairs into stroke points.
std::vector<StrokePoint> stroke_points(std::span<const Vec2> pairs, double size);

// The outline polygon; none when `max_points` is given and would be exceeded.
std::optional<std::vector<Vec2>> outline_points(std::span<const StrokePoint> points, const StrokeOptions& options,
                                                std::optional<std::size_t> max_points = std::nullopt);

// A pen annotation's outline from its flat points and stroke width; empty when
// there is no complete pair.
std::vector<Vec2> pen_outline(std::span<const double> flat_points, double stroke_width);

}  // namespace marvokel::freehand

namespace marvokel::annotations {
// The complete (x, y) pairs of a flat list, in order; a trailing odd number is dropped.
std::vector<freehand::Vec2> point_pairs(std::span<const double> flat_points);
}  // namespace marvokel::annotations
