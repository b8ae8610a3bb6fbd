#include <gtest/gtest.h>

#include "app/render/RasterCanvas.h"
#include "app/video/composition/cursor/CursorOverlay.h"
#include "support/QtApp.h"

namespace marvokel::composition {
namespace {

using recorder::CursorEvent;

CursorEvent cursor_event(double t, double x, double y, const char* type = "move") {
  CursorEvent e;
  e.timestamp = t;
  e.x = x;
  e.y = y;
  e.type = type;
  return e;
}

struct Scene {
  recorder::CursorData data;
  model::CursorStyle style;
  std::vector<video_export::TimeMapEntry> map;

  Scene() {
    test::qt_app();
    style.smoothing = 0;
    style.motion_blur = false;
    model::Segment clip;
    clip.id = "c";
    clip.original_end = 100;
    clip.trim_max_end = 100;
    const std::vector clips{clip};
    map = video_export::build_time_map(clips);
  }

  QImage draw(double tl, double offset_x = 0, double offset_y = 0) const {
    auto canvas = canvas::RasterCanvas::create(200, 100);
    const CursorContext context{&data, &style, map, 200, 100, offset_x, offset_y};
    draw_cursor(*canvas, context, tl);
    return std::move(*canvas).into_pixmap();
  }
};

int opaque_in(const QImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x) n += qAlpha(img.pixel(x, y)) > 200;
  return n;
}

TEST(CursorOverlay, ArrowTipSitsOnTheRecordedPosition) {
  Scene s;
  s.data.events = {cursor_event(0, 0.25, 0.2), cursor_event(2, 0.75, 0.2)};
  // At 1 s the cursor is half-way: (0.5, 0.2) of 200 × 100 is (100, 20).
  const QImage img = s.draw(1.0);
  EXPECT_GT(opaque_in(img, 100, 20, 125, 55), 100);  // the arrow hangs below-right of its tip
  EXPECT_EQ(opaque_in(img, 0, 0, 97, 100), 0);
  EXPECT_EQ(opaque_in(img, 0, 0, 200, 17), 0);

  // The offset moves it (the content origin when not zoomed).
  const QImage moved = s.draw(1.0, -50, 30);
  EXPECT_GT(opaque_in(moved, 50, 50, 75, 85), 100);
  EXPECT_EQ(opaque_in(moved, 90, 0, 200, 100), 0);

  // A time that does not map draws nothing.
  EXPECT_EQ(opaque_in(s.draw(150.0), 0, 0, 200, 100), 0);
  s.style.enabled = true;
  s.data.events.clear();
  EXPECT_EQ(opaque_in(s.draw(1.0), 0, 0, 200, 100), 0);
}

TEST(CursorOverlay, PressShrinksTheCursorAndReturns) {
  Scene s;
  s.data.events = {cursor_event(0, 0.5, 0.2), cursor_event(1.0, 0.5, 0.2, "down"), cursor_event(1.1, 0.5, 0.2, "up"), cursor_event(5, 0.5, 0.2)};
  const int rest = opaque_in(s.draw(0.5), 0, 0, 200, 100);
  const int mid_press = opaque_in(s.draw(1.175), 0, 0, 200, 100);  // progress 0.5: scale 0.7
  const int after = opaque_in(s.draw(2.0), 0, 0, 200, 100);
  EXPECT_GT(rest, 200);
  EXPECT_NEAR(double(mid_press) / rest, 0.49, 0.08);
  EXPECT_EQ(after, rest);

  s.style.show_click_highlight = false;
  EXPECT_EQ(opaque_in(s.draw(1.175), 0, 0, 200, 100), rest);
}

TEST(CursorOverlay, IdleCursorIsHidden) {
  Scene s;
  s.style.hide_on_idle = true;
  s.style.hide_on_idle_timeout = 1;
  s.data.events = {cursor_event(0, 0.5, 0.2), cursor_event(0.5, 0.5, 0.2), cursor_event(4, 0.5, 0.2)};
  EXPECT_GT(opaque_in(s.draw(0.8), 0, 0, 200, 100), 100);
  EXPECT_EQ(opaque_in(s.draw(1.5), 0, 0, 200, 100), 0);

  // After moving at 2 s it shows again, then fades: at 3.25 s the alpha is half.
  s.data.events = {cursor_event(0, 0.1, 0.2), cursor_event(2, 0.5, 0.2), cursor_event(10, 0.5, 0.2)};
  EXPECT_GT(opaque_in(s.draw(2.5), 0, 0, 200, 100), 100);
  const QImage fading = s.draw(3.25);
  int strongest = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) strongest = std::max(strongest, qAlpha(fading.pixel(x, y)));
  EXPECT_NEAR(strongest, 128, 3);
}

TEST(CursorOverlay, MotionBlurSmearsAlongTheMotion) {
  Scene s;
  s.data.events = {cursor_event(0, 0.1, 0.2), cursor_event(1, 0.9, 0.2)};  // 160 px per second
  auto visible_columns = [](const QImage& img) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) {
      bool any = false;
      for (int y = 0; y < img.height(); ++y) any = any || qAlpha(img.pixel(x, y)) > 8;
      n += any;
    }
    return n;
  };
  const int sharp = visible_columns(s.draw(0.5));
  s.style.motion_blur = true;
  s.style.motion_blur_strength = 10;  // ±0.2 s: 64 px of travel
  const int blurred = visible_columns(s.draw(0.5));
  EXPECT_GT(blurred, sharp + 30);

  // Standing still: the single sharp draw.
  s.data.events = {cursor_event(0, 0.5, 0.2), cursor_event(1, 0.5, 0.2)};
  s.style.motion_blur = false;
  const QImage still = s.draw(0.5);
  s.style.motion_blur = true;
  EXPECT_EQ(s.draw(0.5), still);
}

}  // namespace
}  // namespace marvokel::composition
