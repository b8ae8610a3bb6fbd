#include "app/render/Freehand.h"

#include <algorithm>
#include <cmath>

namespace marvokel::freehand {

namespace {

// A half turn plus a hair, as every fan and cap uses.
constexpr double kHalfTurn = 3.1416926535897933;
constexpr double kPressureRate = 0.275;
constexpr double kFanStep = 0.07692307692307693;     // 1/13
constexpr double kEndCapStep = 0.034482758620689655;  // 1/29
constexpr std::size_t kEndCapPoints = 29;
constexpr std::size_t kStartCapPoints = 13;
constexpr double kPenThinning = 0.5;
constexpr double kPenSmoothing = 0.6;
constexpr double kPenStreamline = 0.5;
constexpr double kFirstPressure = 0.25;
constexpr double kPointPressure = 0.5;
constexpr double kMinTailLength = 3;
constexpr std::size_t kStartPressurePoints = 10;

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 perp(Vec2 v) { return {v.y, -v.x}; }
Vec2 lerp(Vec2 a, Vec2 b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double distance_squared(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

Vec2 unit(Vec2 v) {
  const double length = std::hypot(v.x, v.y);
  if (length == 0) return {0, 0};
  return {v.x / length, v.y / length};
}

Vec2 rotate(Vec2 p, Vec2 c, double angle) {
  const double s = std::sin(angle), co = std::cos(angle);
  const double px = p.x - c.x, py = p.y - c.y;
  return {c.x + px * co - py * s, c.y + px * s + py * co};
}

double step_pressure(double previous, double distance, double size) {
  const double sp = std::min(1.0, distance / size);
  const double rp = std::min(1.0, 1.0 - sp);
  return std::min(1.0, previous + (rp - previous) * sp * kPressureRate);
}

// Appends while the optional maximum allows; false once it would be exceeded.
class Budget {
 public:
  explicit Budget(std::optional<std::size_t> max) : max_(max) {}
  bool take() {
    if (max_ && used_ >= *max_) return false;
    ++used_;
    return true;
  }
  bool room_for(std::size_t extra) const { return !max_ || *max_ >= used_ + extra; }

 private:
  std::optional<std::size_t> max_;
  std::size_t used_ = 0;
};

}  // namespace

StrokeOptions pen_options(double stroke_width) {
  return {2 * stroke_width, kPenThinning, kPenSmoothing, kPenStreamline, true};
}

std::vector<StrokePoint> stroke_points(std::span<const Vec2> pairs, double size) {
  if (pairs.empty()) return {};
  std::vector<Vec2> input(pairs.begin(), pairs.end());
  if (input.size() == 2) {
    const Vec2 p0 = input[0], p1 = input[1];
    input = {p0};
    for (int k = 1; k <= 4; ++k) input.push_back(lerp(p0, p1, k / 4.0));
  } else if (input.size() == 1) {
    input.push_back(input[0] + Vec2{1, 1});
  }

  const double t = 0.15 + 0.85 * (1 - kPenStreamline);
  std::vector<StrokePoint> points;
  points.push_back({input[0], {1, 1}, kFirstPressure, 0, 0});
  Vec2 previous = input[0];
  double running = 0;
  bool emitting = false;
  const std::size_t n = input.size();
  for (std::size_t i = 1; i < n; ++i) {
    const Vec2 c = lerp(previous, input[i], t);
    if (c.x == previous.x && c.y == previous.y) continue;
    const double distance = std::hypot(c.x - previous.x, c.y - previous.y);
    running += distance;
    if (!emitting && i < n - 1) {
      if (running < size) continue;
      emitting = true;
    }
    points.push_back({c, unit(previous - c), kPointPressure, distance, running});
    previous = c;
  }
  points[0].vector = points.size() > 1 ? points[1].vector : Vec2{0, 0};
  return points;
}

std::optional<std::vector<Vec2>> outline_points(std::span<const StrokePoint> points, const StrokeOptions& options,
                                                std::optional<std::size_t> max_points) {
  const double size = options.size;
  const double thinning = options.thinning;
  if (points.empty() || size <= 0) return std::vector<Vec2>{};
  const std::size_t n = points.size();
  const double total = points.back().running_length;
  const double min_spacing = (size * options.smoothing) * (size * options.smoothing);

  double previous_pressure = points[0].pressure;
  for (std::size_t i = 0; i < std::min<std::size_t>(n, kStartPressurePoints); ++i) {
    const double p = step_pressure(previous_pressure, points[i].distance, size);
    previous_pressure = (previous_pressure + p) / 2;
  }

  double radius = size * (0.5 - thinning * (0.5 - points.back().pressure));
  std::optional<double> first_radius;
  Vec2 previous_vector = points[0].vector;
  Vec2 last_left = points[0].point, last_right = points[0].point;
  bool previous_corner = false;
  std::vector<Vec2> left, right;
  Budget budget(max_points);

  for (std::size_t i = 0; i < n; ++i) {
    const StrokePoint& p = points[i];
    if (i < n - 1 && total - p.running_length < kMinTailLength) continue;

    double pressure = previous_pressure;
    if (options.simulate_pressure) pressure = step_pressure(previous_pressure, p.distance, size);
    radius = thinning == 0 ? size / 2 : size * (0.5 - thinning * (0.5 - pressure));
    if (!first_radius) first_radius = radius;
    radius = std::max(0.01, radius);

    const bool has_next = i < n - 1;
    const Vec2 next_vector = has_next ? points[i + 1].vector : p.vector;
    const double next_dot = has_next ? dot(p.vector, next_vector) : 1;
    const double previous_dot = dot(p.vector, previous_vector);

    if ((previous_dot < 0 && !previous_corner) || next_dot < 0) {
      const Vec2 offset = perp(previous_vector) * radius;
      for (double t = 0; t <= 1; t += kFanStep) {
        if (!budget.take()) return std::nullopt;
        last_left = rotate(p.point - offset, p.point, kHalfTurn * t);
        left.push_back(last_left);
        if (!budget.take()) return std::nullopt;
        last_right = rotate(p.point + offset, p.point, -kHalfTurn * t);
        right.push_back(last_right);
      }
      previous_corner = next_dot < 0;
      continue;
    }
    previous_corner = false;

    if (!has_next) {
      const Vec2 offset = perp(p.vector) * radius;
      if (!budget.take()) return std::nullopt;
      left.push_back(p.point - offset);
      if (!budget.take()) return std::nullopt;
      right.push_back(p.point + offset);
      continue;
    }

    const Vec2 offset = perp(lerp(next_vector, p.vector, next_dot)) * radius;
    const Vec2 left_candidate = p.point - offset;
    if (i <= 1 || distance_squared(left_candidate, last_left) > min_spacing) {
      if (!budget.take()) return std::nullopt;
      left.push_back(left_candidate);
      last_left = left_candidate;
    }
    const Vec2 right_candidate = p.point + offset;
    if (i <= 1 || distance_squared(right_candidate, last_right) > min_spacing) {
      if (!budget.take()) return std::nullopt;
      right.push_back(right_candidate);
      last_right = right_candidate;
    }
    previous_pressure = pressure;
    previous_vector = p.vector;
  }

  const Vec2 first = points[0].point;
  const Vec2 last = n > 1 ? points[n - 1].point : first + Vec2{1, 1};

  if (n == 1) {
    if (max_points && *max_points < kStartCapPoints) return std::nullopt;
    const Vec2 u = unit(perp(first - last));
    const Vec2 start = first - u * first_radius.value_or(radius);
    std::vector<Vec2> dot_points;
    for (double t = kFanStep; t <= 1; t += kFanStep) dot_points.push_back(rotate(start, first, 2 * kHalfTurn * t));
    return dot_points;
  }

  const bool start_cap = !right.empty();
  if (!budget.room_for(kEndCapPoints + (start_cap ? kStartCapPoints : 0))) return std::nullopt;

  std::vector<Vec2> outline;
  outline.reserve(left.size() + right.size() + kEndCapPoints + kStartCapPoints);
  outline.insert(outline.end(), left.begin(), left.end());
  const Vec2 v = points[n - 1].vector;
  const Vec2 end_start = last + Vec2{-v.y, v.x} * radius;
  for (double t = kEndCapStep; t < 1; t += kEndCapStep) outline.push_back(rotate(end_start, last, 3 * kHalfTurn * t));
  outline.insert(outline.end(), right.rbegin(), right.rend());
  if (start_cap) {
    const Vec2 first_right = right.front();
    for (double t = kFanStep; t <= 1; t += kFanStep) outline.push_back(rotate(first_right, first, kHalfTurn * t));
  }
  return outline;
}

std::vector<Vec2> pen_outline(std::span<const double> flat_points, double stroke_width) {
  const std::vector<Vec2> pairs = annotations::point_pairs(flat_points);
  if (pairs.empty()) return {};
  const StrokeOptions options = pen_options(stroke_width);
  const std::vector<StrokePoint> points = stroke_points(pairs, options.size);
  return outline_points(points, options).value_or(std::vector<Vec2>{});
}

}  // namespace marvokel::freehand

namespace marvokel::annotations {

std::vector<freehand::Vec2> point_pairs(std::span<const double> flat_points) {
  std::vector<freehand::Vec2> pairs;
  pairs.reserve(flat_points.size() / 2);
  for (std::size_t i = 0; i + 1 < flat_points.size(); i += 2) pairs.push_back({flat_points[i], flat_points[i + 1]});
  return pairs;
}

}  // namespace marvokel::annotations
