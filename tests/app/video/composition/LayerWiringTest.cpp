// The layers drawn by the zoom, cursor and overlay code, as the compositor
// places them: zoom transform, cursor clip and alignment, subtitle and
// keyboard boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "CompositorFixture.h"
#include "app/video/composition/VideoCompositor.h"

namespace marvokel::composition {
namespace {

using json::Json;
using test::pixel;
using test::Rgba;

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::render;

model::ZoomSegment manual_zoom(double level, double x, double y) {
  model::ZoomSegment z;
  z.id = "zoom-1";
  z.start_time = 0;
  z.end_time = 10;
  z.zoom_level = level;
  z.transition_in_duration = 0;
  z.transition_out_duration = 0;
  z.target_mode = "manual";
  z.focus_point = model::FocusPoint{x, y};
  return z;
}

recorder::CursorData cursor_at(double x, double y, std::optional<std::string> kind = std::nullopt) {
  recorder::CursorData data;
  recorder::CursorEvent e;
  e.timestamp = 0;
  e.x = x;
  e.y = y;
  e.type = "move";
  e.cursor = std::move(kind);
  data.events = {e};
  return data;
}

// Centre of the pixels matching `color` (within 40 per channel); NaN when none.
QPointF centroid(const QImage& image, Rgba color) {
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test::near(pixel(image, x, y), color, 40)) {
        sx += x;
        sy += y;
        ++n;
      }
  return n > 0 ? QPointF(sx / n, sy / n) : QPointF(std::nan(""), std::nan(""));
}

TEST(LayerWiring, ZoomMagnifiesTheScreen) {
  CompositorInput input = test::small_input();
  VideoCompositor plain(input);
  const FrameSources frame_sources = test::sources(test::halves(40, 30, kRed, kBlue));
  EXPECT_EQ(pixel(render(plain, frame_sources, 1), 35, 15), kBlue);

  input.state.zoom_segments = {manual_zoom(2, 0, 0)};  // the top-left quarter
  VideoCompositor zoomed(input);
  const ZoomView view = zoomed.zoom_at(1);
  EXPECT_EQ(view.level, 2);
  const QImage frame = render(zoomed, frame_sources, 1);
  EXPECT_EQ(pixel(frame, 35, 15), kRed);
  EXPECT_EQ(pixel(frame, 2, 28), kRed);
  EXPECT_EQ(pixel(render(zoomed, frame_sources, 11), 35, 15), kBlue);  // after the segment
}

TEST(LayerWiring, CursorIsClippedToRoundedScreenCorners) {
  CompositorInput input = test::small_input();
  input.source_width = 200;
  input.source_height = 100;
  input.state.wallpaper.enabled = true;
  input.state.wallpaper.padding = 20;
  input.state.cursor_style.color = "#00ff00";
  input.state.cursor_style.border_color = "#00ff00";
  input.cursor_data = cursor_at(1, 1);  // the bottom-right corner: the arrow hangs outside
  const FrameSources frame_sources = test::sources(test::solid(200, 100, kRed));

  VideoCompositor square(input);
  const QImage unclipped = render(square, frame_sources, 1);
  EXPECT_GT(pixel(unclipped, 226, 128)[3], 0);  // drawn beyond the screen

  input.state.wallpaper.corners = 12;
  VideoCompositor rounded(input);
  const QImage clipped = render(rounded, frame_sources, 1);
  EXPECT_EQ(pixel(clipped, 226, 128)[3], 0);
  EXPECT_EQ(pixel(clipped, 100, 60), kRed);

  input.state.cursor_style.enabled = false;
  VideoCompositor hidden(input);
  EXPECT_TRUE(std::isnan(centroid(render(hidden, frame_sources, 1), kGreen).x())) << "no cursor pixels";
}

TEST(LayerWiring, CursorStaysOnTheRecordedPointInAZoomedDeviceFrame) {
  CompositorInput input = test::small_input();
  input.source_width = 500;
  input.source_height = 300;
  input.state.wallpaper.enabled = true;
  input.state.wallpaper.device_frame = true;  // bezel 4
  input.state.zoom_segments = {manual_zoom(2, 0.5, 0.5)};
  input.state.cursor_style.motion_blur = false;
  input.state.cursor_style.color = "#00ff00";
  input.state.cursor_style.border_color = "#00ff00";
  input.state.cursor_style.size = 30;

  // Where the screen's centre lands: a blue marker on a red screen.
  QImage marked = test::solid(500, 300, kRed);
  for (int y = 148; y < 152; ++y)
    for (int x = 248; x < 252; ++x) marked.setPixelColor(x, y, Qt::blue);
  VideoCompositor plain(input);
  const QPointF marker = centroid(render(plain, test::sources(marked), 1), kBlue);
  ASSERT_FALSE(std::isnan(marker.x()));

  input.cursor_data = cursor_at(0.5, 0.5, "crosshair");  // hotspot in its middle
  VideoCompositor with_cursor(input);
  const QPointF cursor = centroid(render(with_cursor, test::sources(test::solid(500, 300, kRed)), 1), kGreen);
  EXPECT_NEAR(cursor.x(), marker.x(), 1.5);
  EXPECT_NEAR(cursor.y(), marker.y(), 1.5);
}

TEST(LayerWiring, SubtitleBoxAndKeyboardPills) {
  CompositorInput input = test::small_input();
  input.source_width = 800;
  input.source_height = 600;
  input.state.subtitle_style.font_size = "small";  // 108 px: a box of 204.4 px at the bottom
  subtitles::SubtitleData subs;
  subs.segments = {{1, 3, "Hello", std::nullopt}};
  input.subtitle_data = subs;
  const FrameSources frame_sources = test::sources(test::solid(800, 600, kRed));

  VideoCompositor compositor(input);
  const QImage showing = render(compositor, frame_sources, 2);
  EXPECT_EQ(pixel(showing, 400, 370), (Rgba{0, 0, 0, 255}));  // the dark box above the text
  EXPECT_EQ(pixel(showing, 400, 300), kRed);
  EXPECT_EQ(pixel(render(compositor, frame_sources, 4), 400, 370), kRed);  // no segment at 4 s

  input.state.subtitle_style.visible = false;
  keyboard_audio::KeyboardData keys;
  keyboard_audio::KeyboardKeyEvent press;
  press.timestamp = 2;
  press.key = "s";
  press.modifiers = {"command"};
  press.type = "down";
  keys.events = {press};
  input.keyboard_data = std::make_shared<const keyboard_audio::KeyboardData>(keys);
  input.state.keyboard_style.visible = true;
  input.state.keyboard_style.font_size = "small";
  compositor.replace_input(input);
  const QImage pill = render(compositor, frame_sources, 2.2);
  EXPECT_EQ(pixel(pill, 400, 370), (Rgba{0, 0, 0, 255}));  // pill top part, same height as the box
  EXPECT_EQ(pixel(render(compositor, frame_sources, 3.5), 400, 370), kRed);  // display time over
}

}  // namespace
}  // namespace marvokel::composition
