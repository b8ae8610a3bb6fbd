#include <gtest/gtest.h>

#include <cmath>

#include "app/editor/annotations/AnnotationEdits.h"
#include "app/editor/annotations/HitGeometry.h"
#include "app/editor/annotations/HitTest.h"

namespace marvokel::window {
namespace {

using editor::Annotation;
using editor::AnnotationList;
using editor::Offset;

struct HitCase {
  const char* name;
  AnnotationList annotations;
  QPointF point;
  float zoom;
  std::optional<std::string> expected;
};

Annotation rect(const char* id, double x, double y, double w, double h, std::optional<std::string> fill = {}) {
  return Annotation::Rectangle{id, x, y, w, h, "#000", 2, std::move(fill)};
}

Annotation arrow(const char* id, std::optional<std::string> style) {
  return Annotation::Arrow{id, {0, 0, 100, 0}, "#f00", 2, std::move(style)};
}

Annotation rotated_text(double degrees) {
  // Without a font measure: "Hello" at 20 is 60 x 20 at (100, 100), centre (130, 110).
  Annotation text = Annotation::Text{"t", 100, 100, "Hello", 20, "#000"};
  text.get_if<Annotation::Text>()->rotation = degrees;
  return text;
}

std::vector<double> long_stroke(double y, std::size_t count) {
  std::vector<double> points;
  for (std::size_t i = 0; i < count; ++i) {
    points.push_back(double(i) * 0.5);
    points.push_back(y);
  }
  return points;
}

TEST(AnnotationHitTest, Table) {
  const Annotation pen = Annotation::Pen{"pen", {0, 50, 50, 50, 100, 50, 150, 50}, "#000", 4};
  const Annotation highlight = Annotation::Highlight{"hl", {0, 10, 100, 10}, "#ff0", 0.4, 20};
  const std::vector<HitCase> cases = {
      {"shared border goes to the last drawn", {rect("a", 0, 0, 100, 100), rect("b", 100, 0, 100, 100)}, {100, 50}, 1,
       "b"},
      {"inside an unfilled rectangle, away from the border", {rect("a", 0, 0, 100, 100)}, {50, 50}, 1, std::nullopt},
      {"inside a filled rectangle", {rect("a", 0, 0, 100, 100, "#f00")}, {50, 50}, 1, "a"},
      {"fill \"none\" is unfilled", {rect("a", 0, 0, 100, 100, "none")}, {50, 50}, 1, std::nullopt},
      {"within the band of a negative-size rectangle", {rect("a", 100, 100, -100, -100)}, {4, 50}, 1, "a"},
      {"zero-width rectangle never hits", {rect("a", 10, 10, 0, 100, "#f00")}, {10, 50}, 1, std::nullopt},
      {"tolerance 2 at zoom 2: 3 beyond the border misses", {rect("a", 0, 0, 100, 100)}, {-4.1, 50}, 2, std::nullopt},
      {"tolerance 2 at zoom 2: 2.5 beyond hits", {rect("a", 0, 0, 100, 100)}, {-2.9, 50}, 2, "a"},
      {"zoom 0.001 gives a tolerance of 400", {rect("a", 0, 0, 100, 100)}, {-350, 50}, 0.001f, "a"},
      {"thin rectangle: all of the grown box", {rect("a", 0, 0, 4, 100)}, {2, 50}, 1, "a"},
      {"circle ring", {Annotation::Circle{"c", 50, 50, 20, "#000", 2}}, {50, 71}, 1, "c"},
      {"inside an unfilled circle", {Annotation::Circle{"c", 50, 50, 20, "#000", 2}}, {50, 50}, 1, std::nullopt},
      {"inside a filled circle", {Annotation::Circle{"c", 50, 50, 20, "#000", 2, "#000"}}, {50, 50}, 1, "c"},
      {"line", {Annotation::Line{"l", {0, 0, 100, 100}, "#000", 2}}, {52, 48}, 1, "l"},
      {"beside a line", {Annotation::Line{"l", {0, 0, 100, 100}, "#000", 2}}, {60, 40}, 1, std::nullopt},
      {"badge 3 beside its bounds", {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "small"}}, {67, 50}, 1, "n"},
      {"badge 3 beside at zoom 10", {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "small"}}, {67, 50}, 10, "n"},
      {"badge 5 beside misses", {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "small"}}, {69, 50}, 1, std::nullopt},
      {"redaction grown by 4", {Annotation::Redact{"r", 10, 10, -10, 10, "blur", 5}}, {-3, 12}, 1, "r"},
      {"double arrow tail head", {arrow("a", "double")}, {12, 7}, 1, "a"},
      {"standard arrow: no head at the tail", {arrow("a", "standard")}, {12, 7}, 1, std::nullopt},
      {"tip head of a standard arrow", {arrow("a", std::nullopt)}, {88, 7}, 1, "a"},
      {"curved shaft at its bow", {arrow("a", "curved")}, {50, 10}, 1, "a"},
      {"straight line where a curved shaft bends away", {arrow("a", "curved")}, {50, 0.5}, 1, std::nullopt},
      {"bend offset bends a standard arrow",
       {Annotation::Arrow{"a", {0, 0, 100, 0}, "#f00", 2, std::nullopt, Offset{0, 40}}}, {50, 20}, 1, "a"},
      {"pen body", {pen}, {75, 51}, 1, "pen"},
      {"beside a pen", {pen}, {75, 70}, 1, std::nullopt},
      {"highlight band", {highlight}, {50, 18}, 1, "hl"},
      {"beside a highlight band", {highlight}, {50, 30}, 1, std::nullopt},
      {"non-finite coordinates miss", {rect("a", 0, 0, std::nan(""), 100, "#f00")}, {1, 1}, 1, std::nullopt},
  };
  for (const HitCase& c : cases) EXPECT_EQ(annotation_at(c.annotations, c.point, c.zoom), c.expected) << c.name;
}

TEST(AnnotationHitTest, StrokesOverBudgetAreOnlyNearAndLoseToARealHit) {
  const Annotation big = Annotation::Pen{"big", long_stroke(10, 5000), "#000", 4};
  const Annotation box = rect("box", 0, 0, 100, 100, "#f00");
  // Topmost, over budget, near its bounds: loses to the filled rectangle below.
  EXPECT_EQ(annotation_at({box, big}, {50, 10}, 1), "box");
  // Nothing else hit: the near stroke wins.
  EXPECT_EQ(annotation_at({big}, {50, 10}, 1), "big");
  EXPECT_EQ(annotation_at({big}, {50, 30}, 1), std::nullopt);
  // Earlier strokes use up the shared budget.
  const Annotation small_a = Annotation::Pen{"a", long_stroke(200, 3000), "#000", 4};
  const Annotation small_b = Annotation::Pen{"b", long_stroke(10, 1500), "#000", 4};
  EXPECT_EQ(annotation_at({small_b, small_a, box}, {50, 10}, 1), "box");
  EXPECT_EQ(annotation_at({box, small_b}, {50, 10}, 1), "b");
  // Tested first, the long stroke above takes most of the budget: the one below is then only near.
  EXPECT_EQ(annotation_at({box, small_b, small_a}, {50, 10}, 1), "box");
  EXPECT_EQ(annotation_at({small_b, small_a}, {50, 10}, 1), "b");
  // A stroke over budget spends none of it: a short stroke beneath is still hit.
  const Annotation short_pen = Annotation::Pen{"short", long_stroke(10, 10), "#000", 4};
  EXPECT_EQ(annotation_at({short_pen, big}, {2, 10}, 1), "short");
  EXPECT_EQ(annotation_at({short_pen, small_a, big}, {2, 10}, 1), "short");
}

TEST(AnnotationHitTest, TextIsHitInsideItsRotatedBoxWithoutTolerance) {
  // The box as the font registry measures it on this machine (or the fixed proportions).
  const Annotation turned = rotated_text(90);
  const auto box = turned.text_size();
  ASSERT_TRUE(box);
  ASSERT_GT(box->width, box->height + 8);
  const QPointF centre(box->center_x, box->center_y);
  const QPointF along_turned_width = centre + QPointF(0, box->width / 2 - 2);
  const QPointF unrotated_corner(box->left + 2, box->top + 2);
  EXPECT_EQ(annotation_at({turned}, along_turned_width, 1), "t");
  EXPECT_EQ(annotation_at({turned}, unrotated_corner, 1), std::nullopt);
  EXPECT_EQ(annotation_at({rotated_text(0)}, unrotated_corner, 1), "t");
  EXPECT_EQ(annotation_at({rotated_text(0)}, QPointF(box->left - 0.5, box->center_y), 1), std::nullopt);
}

TEST(AnnotationHitTest, TextAtReturnsOnlyATopmostText) {
  const Annotation text = rotated_text(0);
  EXPECT_EQ(text_annotation_at({text}, {110, 110}, 1), "t");
  EXPECT_EQ(text_annotation_at({text, rect("cover", 90, 90, 100, 100, "#f00")}, {110, 110}, 1), std::nullopt);
}

TEST(AnnotationHitTest, MarqueeTakesEveryAnnotationWhoseBoundsTouch) {
  const AnnotationList list = {rect("a", 0, 0, 10, 10), Annotation::Line{"b", {20, 20, 30, 30}, "#000", 2},
                               Annotation::Circle{"c", 100, 100, 5, "#000", 2}, rect("d", 10, 10, 5, 5)};
  EXPECT_EQ(annotations_in_rect(list, {10, 10, 20, 20}), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_TRUE(annotations_in_rect(list, {40, 40, 90, 90}).empty());
}

TEST(HitGeometry, SegmentDistanceAndRoundedRectangles) {
  EXPECT_DOUBLE_EQ(segment_distance({5, 5}, {0, 0}, {10, 0}), 5);
  EXPECT_NEAR(segment_distance({5, 5}, {0, 0}, {0, 0}), 7.0710678, 1e-6);
  EXPECT_DOUBLE_EQ(segment_distance({-3, 4}, {0, 0}, {10, 0}), 5);
  EXPECT_TRUE(std::isinf(segment_distance({INFINITY, 0}, {0, 0}, {1, 0})));
  EXPECT_TRUE(std::isinf(segment_distance({0, 0}, {-1e200, 0}, {1e200, 0})));

  // 100 x 40 with radius 30 uses radius 20.
  EXPECT_FALSE(rounded_rect_contains(0, 0, 100, 40, 30, {0, 0}));
  EXPECT_TRUE(rounded_rect_contains(0, 0, 100, 40, 30, {20, 20}));
  EXPECT_TRUE(rounded_rect_contains(0, 0, 100, 40, 30, {6, 6}));  // inside radius 20, outside radius 30
  EXPECT_TRUE(rounded_rect_contains(0, 0, 100, 40, 0, {100, 40}));
  EXPECT_FALSE(rounded_rect_contains(0, 0, 0, 40, 0, {0, 10}));
}

TEST(HitGeometry, WindingOfASquareAndCurves) {
  const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto winding_of = [&](QPointF p) {
    int winding = 0;
    for (std::size_t i = 0; i < square.size(); ++i) winding_crossing(winding, p, square[i], square[(i + 1) % 4]);
    return winding;
  };
  EXPECT_NE(winding_of({5, 5}), 0);
  EXPECT_EQ(winding_of({15, 5}), 0);
  EXPECT_EQ(winding_of({-1, 5}), 0);

  CurveBudget budget;
  EXPECT_EQ(curve_near({0, 0}, {50, 50}, {100, 0}, {50, 25}, 1, 1, budget), CurveTest::Near);
  EXPECT_EQ(curve_near({0, 0}, {50, 50}, {100, 0}, {50, 10}, 1, 1, budget), CurveTest::NotNear);
  CurveBudget spent{CurveBudget::kMaxHalvings};
  EXPECT_EQ(curve_near({0, 0}, {50, 50}, {100, 0}, {50, 25}, 1, 1, spent), CurveTest::Undecided);
  CurveBudget shallow;
  EXPECT_EQ(curve_near({0, 0}, {50, 50}, {100, 0}, {50, 25}, 1, 1, shallow, 0), CurveTest::Undecided);

  // A closed loop of one curve and its chord: the point under the bow is inside.
  int winding = 0;
  CurveBudget loop;
  ASSERT_EQ(curve_winding({0, 0}, {50, 50}, {100, 0}, {50, 10}, 0.5, 1, winding, loop), CurveTest::NotNear);
  winding_crossing(winding, {50, 10}, {100, 0}, {0, 0});
  EXPECT_NE(winding, 0);
  int on_curve = 0;
  EXPECT_EQ(curve_winding({0, 0}, {50, 50}, {100, 0}, {50, 25}, 0.5, 1, on_curve, loop), CurveTest::Near);
}

TEST(HitGeometry, PointListBoundsAndHitBox) {
  const double nan = std::nan("");
  EXPECT_EQ(point_list_bounds(std::vector<double>{1}), std::nullopt);
  EXPECT_EQ(point_list_bounds(std::vector<double>{nan, 5, 3, nan, -1, 2, 9}),
            (editor::AnnotationBounds{-1, 2, 3, 5}));
  EXPECT_TRUE(polyline_hit_box(std::vector<double>{10, 10, 20, 20}, {24, 6}));
  EXPECT_FALSE(polyline_hit_box(std::vector<double>{10, 10, 20, 20}, {24.5, 6}));
  EXPECT_TRUE(polyline_hit_box(std::vector<double>{}, {-4, 4}));
}

TEST(AnnotationMoves, PlaceMovedCopyAndAppendStrokePoint) {
  const Annotation source = Annotation::Pen{"p", {0, 0, 10, 10}, "#000", 2};
  Annotation target = source;
  target.get_if<Annotation::Pen>()->stroke = "#fff";  // only positions are written for the same kind
  place_moved_copy(target, source, 5, -5);
  EXPECT_EQ(target, Annotation(Annotation::Pen{"p", {5, -5, 15, 5}, "#fff", 2}));

  Annotation grown = Annotation::Pen{"p", {0, 0, 10, 10, 20, 20}, "#fff", 2};
  EXPECT_EQ(place_moved_copy(grown, source, 1, 1), (editor::AnnotationPoint{1, 1}));
  EXPECT_EQ(grown, Annotation(Annotation::Pen{"p", {1, 1, 11, 11}, "#000", 2}));

  Annotation other_kind = Annotation::Number{"n", 0, 0, 1, "1", "#f00", "small"};
  place_moved_copy(other_kind, rect("r", 1, 2, 3, 4), 10, 10);
  EXPECT_EQ(other_kind, rect("r", 11, 12, 3, 4));

  Annotation stroke = Annotation::Pen{"p", {}, "#000", 2};
  EXPECT_TRUE(append_stroke_point(stroke, 10, 10));
  EXPECT_FALSE(append_stroke_point(stroke, 10, 10));
  EXPECT_TRUE(append_stroke_point(stroke, 10, 11));
  EXPECT_EQ(stroke.get_if<Annotation::Pen>()->points, (std::vector<double>{10, 10, 10, 11}));
  Annotation line = Annotation::Line{"l", {0, 0, 1, 1}, "#000", 2};
  EXPECT_FALSE(append_stroke_point(line, 5, 5));
}

}  // namespace
}  // namespace marvokel::window
