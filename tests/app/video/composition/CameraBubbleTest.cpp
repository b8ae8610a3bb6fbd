#include "app/video/composition/camera/CameraBubble.h"

#include <gtest/gtest.h>

#include "CompositorFixture.h"

namespace marvokel::composition {
namespace {

using test::pixel;
using test::Rgba;

model::CameraStyle style(std::string shape = "circle", std::string position = "bottom-right",
                         std::string size = "medium") {
  model::CameraStyle s;
  s.shape = std::move(shape);
  s.position = std::move(position);
  s.size = std::move(size);
  s.padding = 3;
  s.border_radius = 50;
  return s;
}

void expect_rect(const CameraRect& got, const CameraRect& want, const std::string& label) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << label;
  EXPECT_NEAR(got.y, want.y, 1e-9) << label;
  EXPECT_NEAR(got.width, want.width, 1e-9) << label;
  EXPECT_NEAR(got.height, want.height, 1e-9) << label;
  EXPECT_NEAR(got.radius, want.radius, 1e-9) << label;
}

TEST(CameraBubble, RectangleFollowsSizeShapeAndPosition) {
  struct Case {
    model::CameraStyle style;
    double zoom;
    CameraRect expected;
  };
  const Case cases[] = {
      {style(), 1, {1503.6, 663.6, 384, 384, 96}},
      {style("rectangle"), 1, {1503.6, 759.6, 384, 288, 72}},
      {style("vertical"), 1, {1503.6, 535.6, 384, 512, 96}},
      {style("circle", "bottom-right", "small"), 1, {1887.6 - 288, 1047.6 - 288, 288, 288, 72}},
      {style("circle", "bottom-right", "large"), 1, {1887.6 - 480, 1047.6 - 480, 480, 480, 120}},
      {style("circle", "top-left"), 1, {32.4, 32.4, 384, 384, 96}},
      {style("circle", "middle-center"), 1, {768, 348, 384, 384, 96}},
      {style("circle", "top"), 1, {1503.6, 663.6, 384, 384, 96}},  // no "-": bottom-right
      {style("circle", "top-"), 1, {1503.6, 32.4, 384, 384, 96}},  // empty horizontal: right
      {style(), 2, {1887.6 - 249.6, 1047.6 - 249.6, 249.6, 249.6, 62.4}},
      {style(), 3, {1887.6 - 192, 1047.6 - 192, 192, 192, 48}},
      {style(), 5, {1887.6 - 192, 1047.6 - 192, 192, 192, 48}},
      {style(), 0.5, {1503.6, 663.6, 384, 384, 96}},  // zooming out never grows it
  };
  for (const Case& c : cases) {
    expect_rect(camera_rect(c.style, 0, 1920, 1080, c.zoom), c.expected,
                c.style.shape + " " + c.style.position + " " + c.style.size + " z" + std::to_string(c.zoom));
  }
  // The ignore-zoom flag keeps the full size.
  expect_rect(camera_rect(style(), kCameraIgnoreZoom, 1920, 1080, 3), {1503.6, 663.6, 384, 384, 96}, "flag 2");
  // Roundness comes from the border radius alone.
  model::CameraStyle square = style();
  square.border_radius = 0;
  EXPECT_EQ(camera_rect(square, 0, 1920, 1080, 1).radius, 0);
}

recorder::CursorEvent move_to(double t, double x, double y) {
  recorder::CursorEvent e;
  e.timestamp = t;
  e.x = x;
  e.y = y;
  e.type = "move";
  return e;
}

TEST(CameraBubble, CursorPositionIsClampedAndInterpolated) {
  const std::vector<recorder::CursorEvent> events{move_to(1, 0.1, 0.2), move_to(2, 0.3, 0.6), move_to(2, 0.9, 0.9)};
  EXPECT_FALSE(camera_position_at({}, 1).has_value());
  EXPECT_EQ(camera_position_at(events, 0), (NormalizedPoint{0.1, 0.2}));
  EXPECT_EQ(camera_position_at(events, 3), (NormalizedPoint{0.9, 0.9}));
  const auto mid = camera_position_at(events, 1.5);
  EXPECT_NEAR(mid->x, 0.2, 1e-12);
  EXPECT_NEAR(mid->y, 0.4, 1e-12);
  EXPECT_EQ(camera_position_at(events, 2), (NormalizedPoint{0.9, 0.9}));  // the last of equal timestamps
}

TEST(CameraBubble, ZoomedViewAndHitTest) {
  EXPECT_EQ(to_zoomed_view({true, 0.25, 0.25, 2}, {0.5, 0.5}), (NormalizedPoint{0.5, 0.5}));
  EXPECT_EQ(to_zoomed_view({true, 0.5, 0.0, 2}, {0.75, 0.25}), (NormalizedPoint{0.5, 0.5}));
  EXPECT_EQ(to_zoomed_view({false, 0.5, 0.0, 2}, {0.75, 0.25}), (NormalizedPoint{0.75, 0.25}));
  EXPECT_EQ(to_zoomed_view({true, 0.5, 0.0, 1}, {0.75, 0.25}), (NormalizedPoint{0.75, 0.25}));

  const CameraRect rect{60, 40, 20, 20, 0};  // in a 100 × 100 output
  EXPECT_TRUE(point_in_camera_rect(rect, {0.7, 0.5}, 100, 100));
  EXPECT_TRUE(point_in_camera_rect(rect, {0.56, 0.36}, 100, 100));  // within the 0.05 margin
  EXPECT_FALSE(point_in_camera_rect(rect, {0.54, 0.5}, 100, 100));
  EXPECT_FALSE(point_in_camera_rect(rect, {0.7, 0.66}, 100, 100));
}

recorder::CursorData cursor_path(std::vector<std::pair<double, NormalizedPoint>> samples) {
  recorder::CursorData data;
  for (const auto& [t, p] : samples) data.events.push_back(move_to(t, p.x, p.y));
  return data;
}

TEST(CameraBubble, FadesWhileTheCursorApproachesAndLeaves) {
  const CameraRect rect{60, 60, 30, 30, 0};  // 100 × 100 output: 0.55 .. 0.95 with the margin
  const video_export::TimeMap map{{0, 100, 0, 1}};
  const CameraZoomView none;
  const NormalizedPoint away{0.1, 0.1}, over{0.75, 0.75};
  const auto opacity = [&](const recorder::CursorData& data, double tl) {
    return camera_opacity(data, map, tl, rect, none, 100, 100);
  };

  EXPECT_EQ(camera_opacity(std::nullopt, map, 5, rect, none, 100, 100), 1);
  const auto enters = cursor_path({{0, away}, {10, away}, {10.0001, over}, {20, over}});
  EXPECT_EQ(opacity(enters, 10.5), 0);    // over it
  EXPECT_EQ(opacity(enters, 9.95), 0);    // arrives within 75 ms
  EXPECT_EQ(opacity(enters, 9.926), 0);   // 75 ms ahead
  const double early = opacity(enters, 9.89);  // 110 ms ahead: partly faded
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 1);
  EXPECT_EQ(opacity(enters, 9.5), 1);     // too far ahead
  EXPECT_EQ(opacity(enters, 200), 1);     // does not map

  const auto leaves = cursor_path({{0, over}, {10, over}, {10.0001, away}, {20, away}});
  const double just_after = opacity(leaves, 10.05);
  const double later = opacity(leaves, 10.15);
  EXPECT_GT(just_after, 0);
  EXPECT_LT(just_after, later);
  EXPECT_LT(later, 1);
  EXPECT_EQ(opacity(leaves, 10.5), 1);  // the 200 ms fade-in is over
}

TEST(CameraBubble, DrawsCoverScaledAndMirrored) {
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  const QImage picture = test::halves(80, 40, red, blue);  // wider than the bubble: cropped at the sides
  const CameraRect rect{10, 10, 40, 40, 0};
  model::CameraStyle s = style();
  s.shadow = 0;

  for (const bool mirrored : {false, true}) {
    s.mirrored = mirrored;
    auto canvas = canvas::RasterCanvas::create(60, 60);
    draw_camera_bubble(*canvas, picture, rect, s, 1, nullptr);
    const QImage out = std::move(*canvas).into_pixmap();
    EXPECT_EQ(pixel(out, 12, 30), mirrored ? blue : red) << "mirrored " << mirrored;
    EXPECT_EQ(pixel(out, 47, 30), mirrored ? red : blue) << "mirrored " << mirrored;
    EXPECT_EQ(pixel(out, 5, 30)[3], 0);
  }

  // A circle with a shadow band around it, and half opacity.
  s.mirrored = false;
  s.shadow = 60;
  auto canvas = canvas::RasterCanvas::create(60, 60);
  draw_camera_bubble(*canvas, test::solid(40, 40, red), {10, 10, 40, 40, 20}, s, 0.5, nullptr);
  const QImage out = std::move(*canvas).into_pixmap();
  EXPECT_TRUE(test::near(pixel(out, 30, 30), Rgba{128, 0, 0, 128})) << test::describe(pixel(out, 30, 30));
  EXPECT_EQ(pixel(out, 11, 11)[0], 0);  // outside the circle: no picture
  EXPECT_GT(pixel(out, 30, 53)[3], 0);  // the shadow below the bubble
}

}  // namespace
}  // namespace marvokel::composition
