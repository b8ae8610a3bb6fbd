#include <gtest/gtest.h>

#include <cmath>

#include "app/video/composition/CompositorFixture.h"
#include "app/video/composition/zoom/ZoomMotion.h"

namespace marvokel::composition {
namespace {

using recorder::CursorEvent;

model::ZoomSegment zoom(std::string id, double start, double end, double level, std::optional<double> tin = 1.0,
                        std::optional<double> tout = 1.0) {
  model::ZoomSegment seg;
  seg.id = std::move(id);
  seg.start_time = start;
  seg.end_time = end;
  seg.zoom_level = level;
  seg.transition_in_duration = tin;
  seg.transition_out_duration = tout;
  return seg;
}

using test::identity_map;

TEST(ZoomMotion, EaseInOutQuad) {
  struct Case {
    double x, y;
  } cases[] = {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ease_in_out_quad(c.x), c.y) << c.x;
}

TEST(ZoomMotion, StateAcrossASegment) {
  const std::vector segs{zoom("a", 2, 6, 2)};
  struct Case {
    double tl;
    bool active, in, out;
    double level, in_progress, out_progress;
  } cases[] = {
      {1.9, false, false, false, 1, 1, 0},
      {2.0, true, true, false, 1, 0, 0},  // start of the zoom-in: no zoom yet
      {2.5, true, true, false, 1.5, 0.5, 0},
      {4.0, true, false, false, 2, 1, 0},
      {5.5, true, false, true, 1.5, 1, 0.5},
      {6.0, true, false, true, 1, 1, 1},  // both ends inclusive
      {6.1, false, false, false, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tl);
    const auto s = zoom_state_at(segs, c.tl, 9, 9);
    EXPECT_EQ(s.active, c.active);
    EXPECT_EQ(s.zooming_in, c.in);
    EXPECT_EQ(s.zooming_out, c.out);
    EXPECT_DOUBLE_EQ(s.level, c.level);
    EXPECT_DOUBLE_EQ(s.in_progress, c.in_progress);
    EXPECT_DOUBLE_EQ(s.out_progress, c.out_progress);
  }
}

TEST(ZoomMotion, TransitionLengthsDefaultsAndCuts) {
  // No own transitions: the defaults; a zero zoom-in gives the full level at once.
  auto s = zoom_state_at(std::vector{zoom("a", 0, 10, 3, std::nullopt, std::nullopt)}, 1, 2, 4);
  EXPECT_DOUBLE_EQ(s.in_duration, 2);
  EXPECT_DOUBLE_EQ(s.out_duration, 4);
  EXPECT_DOUBLE_EQ(s.level, 1 + ease_in_out_quad(0.5) * 2);
  EXPECT_DOUBLE_EQ(zoom_state_at(std::vector{zoom("a", 0, 10, 3, 0.0)}, 0, 2, 4).level, 3);

  // Shorter than both transitions: each is cut to half, the peak at the middle.
  const std::vector short_seg{zoom("a", 0, 1, 2, 1.2, 1.2)};
  s = zoom_state_at(short_seg, 0.5, 0, 0);
  EXPECT_DOUBLE_EQ(s.in_duration, 0.5);
  EXPECT_DOUBLE_EQ(s.out_duration, 0.5);
  EXPECT_DOUBLE_EQ(s.level, 2);
  EXPECT_LT(zoom_state_at(short_seg, 0.4, 0, 0).level, 2);
  EXPECT_LT(zoom_state_at(short_seg, 0.6, 0, 0).level, 2);

  // Adjacent segments: the first in list order wins at the shared instant.
  const std::vector adjacent{zoom("a", 0, 2, 2, 0.0, 0.0), zoom("b", 2, 4, 3, 0.0, 0.0)};
  EXPECT_EQ(zoom_state_at(adjacent, 2, 0, 0).segment, 0u);
  EXPECT_EQ(zoom_state_at(adjacent, 2.01, 0, 0).segment, 1u);
}

TEST(ZoomMotion, SmoothDampApproachesWithoutOvershoot) {
  double c = 0, v = 0;
  double previous = c;
  for (int i = 0; i < 60; ++i) {
    const auto step = smooth_damp(c, 1, v, 0.3);
    EXPECT_GE(step.value, previous);
    EXPECT_LE(step.value, 1);
    previous = c = step.value;
    v = step.velocity;
  }
  EXPECT_NEAR(c, 1, 1e-3);

  // A step that would pass the target lands on it with the velocity of the jump.
  const auto overshoot = smooth_damp(0, 0.01, 10, 1);
  EXPECT_EQ(overshoot.value, 0.01);
  EXPECT_DOUBLE_EQ(overshoot.velocity, 0.1);
  // The change is clamped to 2 × smoothing time and measured back from the
  // target, so a far target is reached all but that much in one step.
  const auto far = smooth_damp(0, 100, 0, 0.1);
  EXPECT_GT(far.value, 99.8);
  EXPECT_LT(far.value, 100);
}

TEST(ZoomMotion, CatmullRomPassesThroughTheInnerPoints) {
  EXPECT_DOUBLE_EQ(catmull_rom(0, 1, 5, 2, 0), 1);
  EXPECT_DOUBLE_EQ(catmull_rom(0, 1, 5, 2, 1), 5);
  EXPECT_DOUBLE_EQ(catmull_rom(0, 1, 2, 3, 0.25), 1.25);  // collinear points stay linear
}

TEST(ZoomMotion, BlendDuringTransitions) {
  ZoomState in;
  in.zooming_in = true;
  in.in_progress = 0.5;
  // Full view f = 0.5 at (0.5, 0.25); current level 1.5.
  auto o = blend_zoom_offsets(in, {0.5, 0.25}, 0.5, 1.5);
  EXPECT_NEAR(o.x, 1.0 / 3.0, 1e-12);  // 0.5 × (2/3 / 0.5) × 0.5, at the clamp
  EXPECT_NEAR(o.y, 1.0 / 6.0, 1e-12);

  ZoomState out;
  out.zooming_out = true;
  out.out_progress = 0.5;
  // Centre 0.25 glides half-way to 0.5; view size at level 1.6 is 0.625.
  o = blend_zoom_offsets(out, {0.0, 0.0}, 0.5, 1.6);
  EXPECT_NEAR(o.x, 0.0625, 1e-12);
  EXPECT_NEAR(blend_zoom_offsets(ZoomState{}, {0.9, -1}, 0.5, 2).x, 0.5, 1e-12);
  EXPECT_EQ(blend_zoom_offsets(ZoomState{}, {0.9, -1}, 0.5, 2).y, 0);
}

TEST(ZoomMotion, ManualAndCentredViewsClampToTheFrame) {
  model::ZoomSettings settings;
  struct Case {
    const char* name;
    std::optional<std::string> mode;
    std::optional<model::FocusPoint> focus;
    double ox, oy;
  } cases[] = {
      {"manual without focus centres", "manual", std::nullopt, 0.25, 0.25},
      {"focus at the top-left corner", "manual", model::FocusPoint{0, 0}, 0, 0},
      {"focus past the bottom-right clamps", "manual", model::FocusPoint{0.95, 1.2}, 0.5, 0.5},
      {"follow without cursor data centres", std::nullopt, model::FocusPoint{0, 0}, 0.25, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector segs{zoom("z", 0, 10, 2, 0.0, 0.0)};
    segs[0].target_mode = c.mode;
    segs[0].focus_point = c.focus;
    FocusCache focus;
    FollowPathCache paths;
    const ZoomInputs inputs{segs, &settings, nullptr, {}, 1000, 500};
    const auto view = zoom_view_at(inputs, focus, paths, 5);
    ASSERT_TRUE(view.computed);
    EXPECT_DOUBLE_EQ(view.level, 2);
    EXPECT_DOUBLE_EQ(view.offsets.x, c.ox);
    EXPECT_DOUBLE_EQ(view.offsets.y, c.oy);
    EXPECT_DOUBLE_EQ(view.tx, -c.ox * 1000 * 2);
    EXPECT_DOUBLE_EQ(view.ty, -c.oy * 500 * 2);
  }
}

TEST(ZoomMotion, NoViewWithoutZoom) {
  model::ZoomSettings settings;
  FocusCache focus;
  FollowPathCache paths;
  const std::vector level_one{zoom("z", 0, 10, 1, 0.0, 0.0)};
  EXPECT_FALSE(zoom_view_at({level_one, &settings, nullptr, {}, 100, 100}, focus, paths, 5).computed);
  const std::vector segs{zoom("z", 0, 10, 2, 1.0, 1.0)};
  // The first instant of a zoom-in has level exactly 1.
  const auto at_start = zoom_view_at({segs, &settings, nullptr, {}, 100, 100}, focus, paths, 0);
  EXPECT_FALSE(at_start.computed);
  EXPECT_EQ(at_start.tx, 0);
  EXPECT_FALSE(zoom_view_at({{}, &settings, nullptr, {}, 100, 100}, focus, paths, 5).computed);
}

recorder::CursorData sweep(double t0, double t1, double x0, double x1, double y) {
  recorder::CursorData data;
  for (int i = 0; i <= 100; ++i) {
    CursorEvent e;
    e.timestamp = t0 + (t1 - t0) * i / 100.0;
    e.x = x0 + (x1 - x0) * i / 100.0;
    e.y = y;
    e.type = "move";
    data.events.push_back(e);
  }
  return data;
}

TEST(ZoomMotion, FollowViewTracksAScriptedCursor) {
  model::ZoomSettings settings;  // smoothness 0.3, look-ahead 0.12
  const auto map = identity_map(20);
  const auto cursor = sweep(0, 10, 0.1, 0.9, 0.5);
  const std::vector segs{zoom("follow", 0, 10, 2, 0.5, 0.5)};
  FocusCache focus;
  FollowPathCache paths;
  const ZoomInputs inputs{segs, &settings, &cursor, map, 1920, 1080};

  double previous = -1;
  for (double tl = 0.5; tl <= 9.5; tl += 0.25) {
    SCOPED_TRACE(tl);
    const auto view = zoom_view_at(inputs, focus, paths, tl);
    ASSERT_TRUE(view.computed);
    EXPECT_GE(view.offsets.x, previous - 1e-9);  // the view only moves right
    EXPECT_GE(view.offsets.x, 0);
    EXPECT_LE(view.offsets.x, 0.5);
    const double cursor_x = 0.1 + 0.08 * tl;
    EXPECT_GE(cursor_x, view.offsets.x);  // the cursor stays in view
    EXPECT_LE(cursor_x, view.offsets.x + 0.5);
    // Vertically the cursor sits still at the middle.
    EXPECT_NEAR(view.offsets.y, 0.25, 1e-9);
    previous = view.offsets.x;
  }
  // The range 0.1..0.9 exceeds half a view: the initial focus is where the
  // cursor is when the zoom-in ends (x 0.14), less a quarter of the frame.
  ASSERT_TRUE(focus.contains("follow"));
  EXPECT_DOUBLE_EQ(focus.at("follow").initial.x, 0);
  EXPECT_NEAR(focus.at("follow").initial.y, 0.25, 1e-12);
  ASSERT_TRUE(paths.contains("follow"));
  EXPECT_EQ(paths.at("follow").samples.size(), 101u);

  // A cached path is rebuilt when an input changes.
  const auto* before = paths.at("follow").samples.data();
  zoom_view_at(inputs, focus, paths, 5);
  EXPECT_EQ(paths.at("follow").samples.data(), before);
  model::ZoomSettings slower = settings;
  slower.follow_smoothness = 1.0;
  zoom_view_at({segs, &slower, &cursor, map, 1920, 1080}, focus, paths, 5);
  EXPECT_EQ(paths.at("follow").follow_smoothness, 1.0);

  // So is one whose segment moved, or whose clips changed.
  const std::vector moved{zoom("follow", 2, 10, 2, 0.5, 0.5)};
  zoom_view_at({moved, &slower, &cursor, map, 1920, 1080}, focus, paths, 5);
  EXPECT_EQ(paths.at("follow").samples.front().time, 2);
  EXPECT_EQ(focus.at("follow").start, 2);
  const auto shorter = identity_map(8);
  zoom_view_at({moved, &slower, &cursor, shorter, 1920, 1080}, focus, paths, 5);
  EXPECT_EQ(paths.at("follow").time_map, shorter);
  EXPECT_EQ(focus.at("follow").time_map, shorter);
}

TEST(ZoomMotion, FollowHoldsWhereTheZoomOutBegan) {
  model::ZoomSettings settings;
  const auto map = identity_map(20);
  const auto cursor = sweep(0, 10, 0.1, 0.9, 0.5);
  const std::vector segs{zoom("follow", 0, 10, 2, 0.5, 2.0)};
  FocusCache focus;
  FollowPathCache paths;
  const ZoomInputs inputs{segs, &settings, &cursor, map, 100, 100};
  zoom_view_at(inputs, focus, paths, 5);
  const auto& samples = paths.at("follow").samples;
  const auto held = sample_follow_path(samples, 8.0, 0.5);
  const auto view = zoom_view_at(inputs, focus, paths, 9.0);
  ASSERT_TRUE(view.state.zooming_out);
  const auto expected = blend_zoom_offsets(view.state, held, 0.5, view.level);
  EXPECT_DOUBLE_EQ(view.offsets.x, expected.x);
  EXPECT_DOUBLE_EQ(view.offsets.y, expected.y);
}

TEST(ZoomMotion, CursorOutsideTheClipsCentresTheFocus) {
  model::ZoomSettings settings;
  // The clip only covers source 0..1, so no instant of the segment at
  // 5..10 maps to a cursor position.
  const auto map = identity_map(1);
  const auto cursor = sweep(0, 10, 0.1, 0.9, 0.1);
  const std::vector segs{zoom("f", 5, 10, 4, 0.5, 0.5)};
  FocusCache focus;
  FollowPathCache paths;
  zoom_view_at({segs, &settings, &cursor, map, 100, 100}, focus, paths, 7);
  EXPECT_DOUBLE_EQ(focus.at("f").initial.x, 0.5);
  EXPECT_DOUBLE_EQ(focus.at("f").initial.y, 0.5);
  for (const auto& s : paths.at("f").samples) {
    EXPECT_DOUBLE_EQ(s.offset_x, 0.5);
    EXPECT_DOUBLE_EQ(s.offset_y, 0.5);
  }
}

TEST(ZoomMotion, InitialFocusCentresASmallCursorRange) {
  const auto map = identity_map(20);
  const auto cursor = sweep(0, 10, 0.6, 0.7, 0.8);
  // f = 0.5: the range 0.1 fits half a view, so the centre 0.65 is used.
  const auto initial = initial_follow_focus(cursor.events, map, 0, 10, 0.5, 1);
  EXPECT_NEAR(initial.x, 0.4, 1e-9);
  EXPECT_NEAR(initial.y, 0.5, 1e-9);  // 0.8 − 0.25 clamped to 1 − f
}

}  // namespace
}  // namespace marvokel::composition
