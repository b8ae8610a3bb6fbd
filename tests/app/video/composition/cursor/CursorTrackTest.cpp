#include <gtest/gtest.h>

#include <cmath>

#include "app/video/composition/cursor/CursorPicture.h"
#include "app/video/composition/cursor/CursorTrack.h"
#include "support/QtApp.h"

namespace marvokel::composition {
namespace {

using recorder::CursorEvent;

CursorEvent ev(double t, double x, double y, const char* type = "move",
               std::optional<std::string> cursor = std::nullopt) {
  CursorEvent e;
  e.timestamp = t;
  e.x = x;
  e.y = y;
  e.type = type;
  e.cursor = std::move(cursor);
  return e;
}

TEST(CursorTrack, BracketsAndInterpolates) {
  const std::vector events{ev(1, 0, 0), ev(2, 1, 0.5), ev(2, 0.2, 0.2), ev(4, 0.2, 1)};
  struct Case {
    double t;
    EventBracket bracket;
    double x, y;
  } cases[] = {
      {0.5, {0, 0}, 0, 0},      // before the first
      {1.0, {0, 0}, 0, 0},      // exact hit
      {1.5, {0, 2}, 0.1, 0.1},  // between, towards the last of equal timestamps
      {2.0, {2, 2}, 0.2, 0.2},  // the last of equal timestamps
      {3.0, {2, 3}, 0.2, 0.6},
      {9.0, {3, 3}, 0.2, 1},    // past the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const auto b = bracket_cursor_events(events, c.t);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, c.bracket);
    const auto p = interpolate_cursor(events, *b, c.t);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
  }
  EXPECT_FALSE(bracket_cursor_events({}, 1.0));
  EXPECT_FALSE(cursor_state_at({}, 1.0, 0.5));
}

TEST(CursorTrack, SmoothingBlendsTowardsTheGaussianMean) {
  const std::vector events{ev(0.90, 0.0, 0.0), ev(0.95, 0.2, 0.0), ev(1.00, 0.4, 0.0), ev(1.02, 1.0, 0.0)};
  const auto raw = cursor_state_at(events, 1.0, 0);
  ASSERT_TRUE(raw);
  EXPECT_DOUBLE_EQ(raw->x, 0.4);

  // smoothing 1: window e = 0.15; events from 0.85 to 1.075 count, sigma 0.075.
  double sw = 0, sx = 0;
  for (const auto& e : events) {
    const double w = std::exp(-(e.timestamp - 1) * (e.timestamp - 1) / (2 * 0.075 * 0.075));
    sw += w;
    sx += w * e.x;
  }
  const auto full = cursor_state_at(events, 1.0, 1);
  ASSERT_TRUE(full);
  EXPECT_NEAR(full->x, sx / sw, 1e-12);
  const auto half = cursor_state_at(events, 1.0, 0.5);
  ASSERT_TRUE(half);
  // smoothing 0.5: window 0.9 to 1.05, sigma 0.05.
  double hw = 0, hx = 0;
  for (const auto& e : events) {
    if (e.timestamp < 0.9 || e.timestamp > 1.05) continue;
    const double w = std::exp(-(e.timestamp - 1) * (e.timestamp - 1) / (2 * 0.05 * 0.05));
    hw += w;
    hx += w * e.x;
  }
  EXPECT_NEAR(half->x, 0.4 + (hx / hw - 0.4) * 0.5, 1e-12);
}

// The recorder writes what it saw before the movie's first frame at 0, in
// the order seen: the pointer on the button that started the recording, then
// on its way to where it was when the movie began. At 0 the pointer is at the
// last of them, also smoothed, and does not move there.
TEST(CursorTrack, EventsSharingATimestampAreWhereTheLastOfThemIs) {
  const std::vector events{ev(0, 0.9, 0.08), ev(0, 0.7, 0.3), ev(0, 0.5, 0.5), ev(0, 0.3, 0.7),
                           ev(0.5, 0.3, 0.7), ev(2, 0.9, 0.08)};
  for (const double smoothing : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(smoothing);
    for (const double u : {0.0, 0.01}) {
      const auto state = cursor_state_at(events, u, smoothing);
      ASSERT_TRUE(state);
      EXPECT_NEAR(state->x, 0.3, 1e-12) << u;
      EXPECT_NEAR(state->y, 0.7, 1e-12) << u;
    }
  }
  // A press written as "down" and "up" at one time still animates.
  const std::vector click{ev(0, 0.5, 0.5), ev(1, 0.5, 0.5, "down"), ev(1, 0.5, 0.5, "up"), ev(2, 0.5, 0.5)};
  EXPECT_NEAR(cursor_state_at(click, 1.175, 0.5)->click_progress, 0.5, 1e-12);
}

TEST(CursorTrack, KindIsTheLastOneSeen) {
  const std::vector events{ev(0, 0, 0), ev(1, 0, 0, "move", "iBeam"), ev(2, 0, 0), ev(3, 0, 0, "move", "pointingHand")};
  EXPECT_EQ(cursor_state_at(events, 0.5, 0)->kind, "arrow");
  EXPECT_EQ(cursor_state_at(events, 2.5, 0)->kind, "iBeam");
  EXPECT_EQ(cursor_state_at(events, 3.0, 0)->kind, "pointingHand");
}

TEST(CursorTrack, PressAnimationRestartsOnlyAfterTheDoubleClickWindow) {
  const std::vector double_click{ev(1.0, 0, 0, "down"), ev(1.05, 0, 0, "up"), ev(1.2, 0, 0, "down"),
                                 ev(1.25, 0, 0, "up"), ev(3, 0, 0)};
  const std::vector two_presses{ev(1.0, 0, 0, "down"), ev(1.05, 0, 0, "up"), ev(1.5, 0, 0, "down"),
                                ev(1.55, 0, 0, "up"), ev(3, 0, 0)};
  // One press as the recorder writes it, from the button watch and again from the poll.
  const std::vector written_twice{ev(1.0, 0, 0, "down"), ev(1.012, 0, 0, "down"), ev(1.05, 0, 0, "up"),
                                  ev(1.06, 0, 0, "up"), ev(3, 0, 0)};
  struct Case {
    const std::vector<CursorEvent>* events;
    double u;
    double progress;
  } cases[] = {
      {&double_click, 0.9, 0},
      {&double_click, 1.0, 1},
      {&double_click, 1.175, 0.5},
      {&double_click, 1.4, 0},  // the second press did not restart the animation
      {&two_presses, 1.4, 0},
      {&two_presses, 1.5, 1},   // a press 0.5 s later animates again
      {&two_presses, 1.85, 0},
      {&written_twice, 1.175, 0.5},  // one animation, from the first "down"
      {&written_twice, 1.4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_NEAR(cursor_state_at(*c.events, c.u, 0)->click_progress, c.progress, 1e-12);
  }

  EXPECT_DOUBLE_EQ(press_scale(true, 0), 1);
  EXPECT_DOUBLE_EQ(press_scale(true, 0.5), 0.7);
  EXPECT_DOUBLE_EQ(press_scale(false, 0.5), 1);
  EXPECT_NEAR(press_scale(true, 1), 1, 1e-12);
}

TEST(CursorTrack, IdleCursorHidesAndFades) {
  // No movement at all: visible for the first `timeout` seconds, then hidden.
  const std::vector still{ev(0, 0.5, 0.5), ev(1, 0.5, 0.5), ev(5, 0.5, 0.5)};
  EXPECT_EQ(idle_opacity(still, 1.5, 2), 1);
  EXPECT_EQ(idle_opacity(still, 2.5, 2), 0);

  // Movement at 3 s: visible until 5 s, fading out over 0.5 s, then gone.
  const std::vector moving{ev(0, 0.1, 0.1), ev(3, 0.5, 0.5), ev(10, 0.5, 0.5)};
  EXPECT_EQ(idle_opacity(moving, 4.9, 2), 1);
  EXPECT_NEAR(idle_opacity(moving, 5.1, 2), 0.8, 1e-12);
  EXPECT_EQ(idle_opacity(moving, 5.6, 2), 0);  // the movement left the look-back window

  // A movement inside the window wins over a later click without movement.
  const std::vector click_after{ev(0, 0.1, 0.1), ev(3, 0.5, 0.5), ev(4.5, 0.5, 0.5, "down")};
  EXPECT_NEAR(idle_opacity(click_after, 5.2, 2), 0.6, 1e-12);
}

TEST(CursorTrack, SizeScalesWithTheRecordedArea) {
  struct Case {
    double size, source_h, area_h, expected;
  } cases[] = {
      {100, 1080, 0, 49},      // no area: ratio 1
      {100, 2880, 1440, 98},   // ratio 2
      {100, 7200, 1440, 122.5},  // capped at 2.5
      {50, 720, 1440, 24.5},   // below 1 counts as 1
      {0, 1080, 1080, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(cursor_draw_size(c.size, c.source_h, c.area_h), c.expected);
}

TEST(CursorPicture, TemplatesAndEscaping) {
  EXPECT_EQ(escape_xml(R"(a&b<c>"d")"), "a&amp;b&lt;c&gt;&quot;d&quot;");
  EXPECT_EQ(replace_char("a.b.c", '.', "::"), "a::b::c");

  const auto& arrow = cursor_svg_template("arrow");
  EXPECT_EQ(&cursor_svg_template("nothing-like-it"), &arrow);
  EXPECT_EQ(cursor_svg_template("resizeLeftRight").body, arrow.body);
  EXPECT_EQ(cursor_svg_template("resizeLeftRight").hotspot_x, 0.5);
  EXPECT_EQ(cursor_svg_template("pointingHand").hotspot_y, 0.15);

  const auto doc = cursor_svg_document("arrow", "#ff0000", R"(x"y)");
  EXPECT_NE(doc.find(R"(fill="#ff0000")"), std::string::npos);
  EXPECT_NE(doc.find("x&quot;y"), std::string::npos);
  EXPECT_EQ(doc.find("{fill}"), std::string::npos);
}

TEST(CursorPicture, EveryBuiltInKindRendersAndIsCached) {
  test::qt_app();
  for (const char* kind : {"arrow", "resizeLeftRight", "resizeUpDown", "crosshair", "iBeam", "pointingHand",
                           "openHand", "closedHand"}) {
    SCOPED_TRACE(kind);
    const auto picture = builtin_cursor_picture(kind, "#000000", "#ffffff", 48);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(48, 48));
    int opaque = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) opaque += qAlpha(picture->pixel(x, y)) > 128;
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(builtin_cursor_picture(kind, "#000000", "#ffffff", 48), picture);
  }
  EXPECT_EQ(builtin_cursor_picture("arrow", "#000000", "#ffffff", 5000)->width(), int(kMaxCursorRaster));
}

}  // namespace
}  // namespace marvokel::composition
