#include <gtest/gtest.h>

#include <cmath>

#include "app/render/Freehand.h"

namespace marvokel::freehand {
namespace {

double distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<double> horizontal_samples(double from, double to, double step) {
  std::vector<double> flat;
  for (double x = from; x <= to; x += step) {
    flat.push_back(x);
    flat.push_back(0);
  }
  return flat;
}

// Lengths of the runs of consecutive outline points that keep one distance
// from `centre` (a fan, cap or dot drawn about it).
std::vector<std::size_t> arc_runs(const std::vector<Vec2>& outline, Vec2 centre) {
  std::vector<std::size_t> runs;
  std::size_t run = 1;
  for (std::size_t i = 1; i <= outline.size(); ++i) {
    const bool continues = i < outline.size() &&
                           std::abs(distance(outline[i], centre) - distance(outline[i - 1], centre)) < 1e-9 &&
                           distance(outline[i], centre) > 1e-6;
    if (continues) {
      ++run;
    } else {
      if (run > 1) runs.push_back(run);
      run = 1;
    }
  }
  return runs;
}

TEST(Freehand, PointPairsDropATrailingOddNumber) {
  EXPECT_TRUE(annotations::point_pairs(std::vector<double>{7}).empty());
  EXPECT_EQ(annotations::point_pairs(std::vector<double>{1, 2, 3, 4, 5}), (std::vector<Vec2>{{1, 2}, {3, 4}}));
}

TEST(Freehand, StreamliningExpandsShortStrokesAndSkipsTheBodyNearTheStart) {
  // One sample becomes a stroke towards (x + 1, y + 1), streamlined to 0.575 of the way.
  const Vec2 one[] = {{10, 20}};
  auto single = stroke_points(one, 6);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_NEAR(single[1].point.x, 10.575, 1e-12);
  EXPECT_NEAR(single[1].point.y, 20.575, 1e-12);
  EXPECT_NEAR(single[0].vector.x, -std::sqrt(0.5), 1e-12);  // the first takes the second's vector
  EXPECT_EQ(single[0].pressure, 0.25);
  EXPECT_EQ(single[1].pressure, 0.5);

  // Two samples are expanded to five before streamlining: a dash longer than the size keeps a body.
  const Vec2 two[] = {{0, 0}, {100, 0}};
  auto dash = stroke_points(two, 6);
  EXPECT_GT(dash.size(), 2u);
  for (std::size_t i = 1; i < dash.size(); ++i) EXPECT_GT(dash[i].point.x, dash[i - 1].point.x);

  // Everything within one size of the start: only the first and the last point are emitted.
  const Vec2 short_run[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  auto within = stroke_points(short_run, 100);
  ASSERT_EQ(within.size(), 2u);
  EXPECT_GT(within[1].running_length, 0);

  // A point equal to the streamlined previous one adds nothing to the running length.
  const Vec2 repeated[] = {{0, 0}, {0, 0}, {10, 0}};
  auto skipped = stroke_points(repeated, 1);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_NEAR(skipped[1].running_length, 5.75, 1e-12);
  EXPECT_NEAR(skipped[1].distance, 5.75, 1e-12);
}

TEST(Freehand, CoincidingSamplesGiveADotOfThirteenPoints) {
  const double width = 4;
  const auto dot = pen_outline(std::vector<double>{30, 40, 30, 40, 30, 40}, width);
  ASSERT_EQ(dot.size(), 13u);
  for (const Vec2& p : dot) EXPECT_NEAR(distance(p, {30, 40}), 0.75 * width, 1e-9);
}

TEST(Freehand, OutlineIsClosedWithRoundCapsAndCapCounts) {
  const double width = 3;
  const std::vector<double> flat = horizontal_samples(0, 200, 4);
  const StrokeOptions options = pen_options(width);
  const auto points = stroke_points(annotations::point_pairs(flat), options.size);
  const auto outline = outline_points(points, options);
  ASSERT_TRUE(outline);
  ASSERT_GT(outline->size(), 42u);

  // Closed: the start cap comes round to where the left side begins.
  EXPECT_LT(distance(outline->back(), outline->front()), 0.01 * width);
  // Round caps: an arc of the 29 end-cap points (between the two last side points, which
  // lie on the same circle) about the last point, and a 13-point arc about the first.
  const auto end_runs = arc_runs(*outline, points.back().point);
  EXPECT_NE(std::find(end_runs.begin(), end_runs.end(), 31u), end_runs.end());
  const auto start_runs = arc_runs(*outline, points.front().point);
  EXPECT_NE(std::find_if(start_runs.begin(), start_runs.end(), [](std::size_t r) { return r >= 13; }),
            start_runs.end());
  // Side points lie on both sides of the stroke.
  EXPECT_TRUE(std::any_of(outline->begin(), outline->end(), [](Vec2 p) { return p.y > 1; }));
  EXPECT_TRUE(std::any_of(outline->begin(), outline->end(), [](Vec2 p) { return p.y < -1; }));
}

TEST(Freehand, OnePointStrokeHasSidesAndBothCaps) {
  const auto outline = pen_outline(std::vector<double>{5, 5}, 2);
  // The first point lies within the tail length of the end: one side point each, then 29 + 13 cap points.
  EXPECT_EQ(outline.size(), 1u + 1u + 29u + 13u);
}

TEST(Freehand, SlowStrokesAreThickerThanFastOnes) {
  const auto half_width = [](const std::vector<Vec2>& outline) {
    double widest = 0;
    for (const Vec2& p : outline)
      if (p.x > 150 && p.x < 250) widest = std::max(widest, std::abs(p.y));
    return widest;
  };
  const double slow = half_width(pen_outline(horizontal_samples(0, 400, 1), 3));
  const double fast = half_width(pen_outline(horizontal_samples(0, 400, 40), 3));
  EXPECT_GT(slow, 3.5);  // pressure builds up towards 0.75 x size
  EXPECT_LT(fast, 2.5);  // and falls towards 0.25 x size
}

TEST(Freehand, DoublingBackFansFourteenPointsOnEachSide) {
  std::vector<double> flat = horizontal_samples(0, 200, 5);
  for (double x = 195; x >= 0; x -= 5) {
    flat.push_back(x);
    flat.push_back(0);
  }
  const StrokeOptions options = pen_options(3);
  const auto points = stroke_points(annotations::point_pairs(flat), options.size);
  const auto outline = outline_points(points, options);
  ASSERT_TRUE(outline);
  std::size_t fans = 0;
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    for (std::size_t run : arc_runs(*outline, points[i].point)) fans += run == 14 ? 1 : 0;
  EXPECT_GE(fans, 2u);
}

TEST(Freehand, MaximumPointCountGivesNoOutlineWhenExceeded) {
  const StrokeOptions options = pen_options(3);
  const auto points = stroke_points(annotations::point_pairs(horizontal_samples(0, 2000, 3)), options.size);
  const auto unbounded = outline_points(points, options);
  ASSERT_TRUE(unbounded);
  ASSERT_GT(unbounded->size(), 100u);
  EXPECT_FALSE(outline_points(points, options, 100));
  EXPECT_TRUE(outline_points(points, options, unbounded->size()));
  EXPECT_FALSE(outline_points(points, options, unbounded->size() - 1));

  const Vec2 one[] = {{1, 1}, {1, 1}};
  const auto dot_points = stroke_points(one, options.size);
  EXPECT_FALSE(outline_points(dot_points, options, 12));
  EXPECT_TRUE(outline_points(dot_points, options, 13));
}

TEST(Freehand, NothingToOutline) {
  EXPECT_TRUE(pen_outline(std::vector<double>{}, 3).empty());
  EXPECT_TRUE(pen_outline(std::vector<double>{4}, 3).empty());
  const Vec2 one[] = {{1, 1}};
  EXPECT_TRUE(outline_points(stroke_points(one, 6), StrokeOptions{0, 0.5, 0.6, 0.5, true})->empty());
}

}  // namespace
}  // namespace marvokel::freehand
