#include "app/video/composition/VideoCompositor.h"

#include <functional>

#include <gtest/gtest.h>

#include "CompositorFixture.h"
#include "app/video/composition/Background.h"
#include "app/video/composition/ScreenFrame.h"

namespace marvokel::composition {
namespace {

using json::Json;
using test::pixel;
using test::Rgba;

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::render;
const Rgba kClear{0, 0, 0, 0};

editor::Annotation filled_rect(double x, double y, double w, double h, std::string color) {
  editor::Annotation::Rectangle r;
  r.id = "r";
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  r.stroke = color;
  r.stroke_width = 1;
  r.fill = color;
  return editor::Annotation(r);
}

model::DrawingSegment drawing(double start, double end, double cw, double ch, std::vector<editor::Annotation> list) {
  model::DrawingSegment d;
  d.id = "drawing-1";
  d.start_time = start;
  d.end_time = end;
  d.canvas_width = cw;
  d.canvas_height = ch;
  d.annotations = std::move(list);
  return d;
}

TEST(VideoCompositor, OutputSizeFollowsTheWallpaperSettings) {
  struct Case {
    const char* label;
    bool enabled;
    double padding;
    const char* aspect;
    bool device;
    OutputSize expected;
  };
  const Case cases[] = {
      {"off", false, 50, R"({"width": 1, "height": 1})", true, {40, 30}},
      {"padding", true, 10, "null", false, {60, 50}},
      {"square", true, 10, R"({"width": 1, "height": 1})", false, {60, 60}},
      {"no aspect", true, 0, R"({"width": 0, "height": 0})", false, {40, 30}},
      {"one zero", true, 0, R"({"width": 16, "height": 0})", false, {40, 30}},
      {"device", true, 5, "null", true, {50, 40}},  // bezel round(0.32) = 0
  };
  for (const Case& c : cases) {
    CompositorInput input = test::small_input();
    input.state.wallpaper.enabled = c.enabled;
    input.state.wallpaper.padding = c.padding;
    input.state.wallpaper.aspect_ratio = Json::parse(c.aspect);
    input.state.wallpaper.device_frame = c.device;
    EXPECT_EQ(VideoCompositor::output_size(input), c.expected) << c.label;
  }
  CompositorInput big = test::small_input();
  big.source_width = 2560;
  big.source_height = 1600;
  big.state.wallpaper.enabled = true;
  big.state.wallpaper.device_frame = true;
  big.state.wallpaper.padding = 100;
  EXPECT_EQ(VideoCompositor::output_size(big), (OutputSize{2800, 1840}));
  CompositorInput empty = test::small_input();
  empty.source_width = 0;
  empty.source_height = std::nan("");
  EXPECT_EQ(VideoCompositor::output_size(empty), (OutputSize{1, 1}));
  CompositorInput huge = test::small_input();
  huge.source_width = 1e12;
  EXPECT_EQ(VideoCompositor::output_size(huge).width, 4294967295u);
  VideoCompositor compositor(std::move(huge));
  EXPECT_FALSE(compositor.render_frame_at(test::sources(std::nullopt), 0).has_value());
}

TEST(VideoCompositor, FrameRateIsAWholeNumber) {
  const std::pair<const char*, double> cases[] = {{"30", 30}, {"60", 60}, {"0", 1}, {"29.97", 60},
                                                  {"abc", 60}, {"", 60},  {"-5", 60}, {" 30", 60}};
  for (const auto& [text, expected] : cases) {
    model::ExportSettings settings;
    settings.frame_rate = text;
    EXPECT_EQ(VideoCompositor::frame_rate_of(settings), expected) << text;
  }
}

TEST(VideoCompositor, PlainFrameIsTheScreen) {
  VideoCompositor compositor(test::small_input());
  ASSERT_EQ(compositor.output_width(), 40u);
  ASSERT_EQ(compositor.output_height(), 30u);
  const QImage frame = render(compositor, test::sources(test::solid(40, 30, kRed)), 1);
  EXPECT_EQ(frame.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(pixel(frame, 0, 0), kRed);
  EXPECT_EQ(pixel(frame, 39, 29), kRed);
  // A decoder's BGRA frame (ARGB32 in memory order B, G, R, A) draws the same colours.
  const QImage bgra = render(compositor, test::sources(test::solid(40, 30, kBlue, QImage::Format_ARGB32_Premultiplied)), 1);
  EXPECT_EQ(pixel(bgra, 20, 15), kBlue);
  // Requesting the output size is the full render.
  const auto same = compositor.compose_frame(test::sources(test::solid(40, 30, kRed)), 40, 30, 1);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(*same, frame);
  // No screen: nothing at all.
  EXPECT_EQ(pixel(render(compositor, test::sources(std::nullopt), 1), 20, 15), kClear);
}

// What lets an export take the recording as it is, or the recording and the
// cursor: anything else that draws besides the screen, at any time, rules
// that out.
TEST(VideoCompositor, WhatIsDrawnOverTheScreenThroughout) {
  using Over = VideoCompositor::OverScreen;
  struct Case {
    const char* name;
    std::function<void(CompositorInput&)> change;
    Over drawn;
    bool camera_video = true;
  };
  const auto with_cursor = [](CompositorInput& in) {
    in.cursor_data = recorder::CursorData{};
    in.cursor_data->events.push_back({});
    in.state.cursor_style.enabled = true;
  };
  const Case cases[] = {
      {"nothing changed", [](CompositorInput&) {}, Over::nothing},
      {"zoom segment at level 1", [](CompositorInput& in) { in.state.zoom_segments.push_back({}); in.state.zoom_segments.back().zoom_level = 1; }, Over::nothing},
      {"drawing segment without marks", [](CompositorInput& in) { in.state.drawing_segments.push_back(drawing(0, 1, 40, 30, {})); }, Over::nothing},
      {"cursor track with the cursor hidden",
       [](CompositorInput& in) {
         in.cursor_data = recorder::CursorData{};
         in.cursor_data->events.push_back({});
         in.state.cursor_style.enabled = false;
       },
       Over::nothing},
      {"cursor without events", [](CompositorInput& in) { in.cursor_data = recorder::CursorData{}; }, Over::nothing},
      {"camera segment without camera video", [](CompositorInput& in) { in.state.camera_style.visible = true; in.state.camera_segments.push_back({"c", 1, 2}); }, Over::nothing, false},
      {"cursor", with_cursor, Over::cursor},
      {"cursor and a zoom segment at level 1",
       [&](CompositorInput& in) {
         with_cursor(in);
         in.state.zoom_segments.push_back({});
         in.state.zoom_segments.back().zoom_level = 1;
       },
       Over::cursor},
      {"wallpaper", [](CompositorInput& in) { in.state.wallpaper.enabled = true; }, Over::more},
      {"cursor over a wallpaper",
       [&](CompositorInput& in) {
         with_cursor(in);
         in.state.wallpaper.enabled = true;
       },
       Over::more},
      {"zoom segment", [](CompositorInput& in) { in.state.zoom_segments.push_back({}); in.state.zoom_segments.back().zoom_level = 2; }, Over::more},
      {"cursor and a zoom segment",
       [&](CompositorInput& in) {
         with_cursor(in);
         in.state.zoom_segments.push_back({});
         in.state.zoom_segments.back().zoom_level = 2;
       },
       Over::more},
      {"drawing", [](CompositorInput& in) { in.state.drawing_segments.push_back(drawing(5, 6, 40, 30, {filled_rect(1, 1, 4, 4, "#ff0000")})); }, Over::more},
      {"camera segment", [](CompositorInput& in) { in.state.camera_style.visible = true; in.state.camera_segments.push_back({"c", 1, 2}); }, Over::more},
      {"first-frame still",
       [](CompositorInput& in) {
         in.state.first_frame.enabled = true;
         in.state.first_frame.image_data = "data:image/png;base64,";
       },
       Over::more},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompositorInput input = test::small_input();
    c.change(input);
    EXPECT_EQ(VideoCompositor(std::move(input)).drawn_over_screen(c.camera_video), c.drawn);
  }
}

TEST(VideoCompositor, DecodedFramesDrawWithoutACopy) {
  auto bytes = std::make_shared<decoder::PixelBytes>();
  for (int i = 0; i < 40 * 30; ++i) bytes->insert(bytes->end(), {0, 0, 255, 255});  // B, G, R, A: red
  decoder::DecodedFrame frame{bytes, 40, 30};
  auto picture = picture_of(frame);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->constBits(), bytes->data());
  EXPECT_EQ(bytes.use_count(), 3);  // ours, the frame's, the picture's
  VideoCompositor compositor(test::small_input());
  EXPECT_EQ(pixel(render(compositor, test::sources(*picture), 1), 10, 10), kRed);
  picture.reset();
  EXPECT_EQ(bytes.use_count(), 2);

  EXPECT_FALSE(picture_of(decoder::DecodedFrame{}).has_value());
  EXPECT_FALSE(picture_of(decoder::DecodedFrame{bytes, 40, 31}).has_value());  // buffer too short
  EXPECT_FALSE(picture_of(decoder::DecodedFrame{bytes, 0, 30}).has_value());
}

TEST(VideoCompositor, WallpaperPaddingGradientCornersAndShadow) {
  CompositorInput input = test::small_input();
  auto& wp = input.state.wallpaper;
  wp.enabled = true;
  wp.padding = 20;
  wp.gradient = Json::parse(R"({"id": "custom", "colors": ["#00ff00", "#0000ff"], "angle": 90})");
  VideoCompositor compositor(input);
  ASSERT_EQ(compositor.output_width(), 80u);
  ASSERT_EQ(compositor.output_height(), 70u);
  const QImage frame = render(compositor, test::sources(test::solid(40, 30, kRed)), 1);
  // The gradient spans the half diagonal on each side of the centre (53.15 px
  // here), so the edge pixels sit 12.8 % in from its ends.
  EXPECT_TRUE(test::near(pixel(frame, 0, 35), Rgba{0, 222, 33, 255}, 3)) << test::describe(pixel(frame, 0, 35));
  EXPECT_TRUE(test::near(pixel(frame, 79, 35), Rgba{0, 33, 222, 255}, 3)) << test::describe(pixel(frame, 79, 35));
  EXPECT_EQ(pixel(frame, 20, 20), kRed);  // square corners by default
  EXPECT_EQ(pixel(frame, 59, 49), kRed);
  EXPECT_NE(pixel(frame, 19, 35), kRed);

  // Rounded corners without a background: transparent outside the corner.
  wp.gradient.reset();
  wp.corners = 10;
  compositor.replace_input(input);
  const QImage rounded = render(compositor, test::sources(test::solid(40, 30, kRed)), 1);
  EXPECT_EQ(pixel(rounded, 20, 20), kClear);
  EXPECT_EQ(pixel(rounded, 59, 20), kClear);
  EXPECT_EQ(pixel(rounded, 40, 35), kRed);
  EXPECT_EQ(pixel(rounded, 40, 55), kClear);  // no shadow

  wp.shadow = 100;
  compositor.replace_input(input);
  const QImage shadowed = render(compositor, test::sources(test::solid(40, 30, kRed)), 1);
  const Rgba below = pixel(shadowed, 40, 55);
  EXPECT_GT(below[3], 0) << test::describe(below);
  EXPECT_EQ(below[0], 0);
  EXPECT_EQ(pixel(shadowed, 40, 35), kRed);
}

TEST(VideoCompositor, DisabledWallpaperIgnoresEveryOtherSetting) {
  CompositorInput input = test::small_input();
  auto& wp = input.state.wallpaper;
  wp.padding = 20;
  wp.corners = 10;
  wp.shadow = 100;
  wp.device_frame = true;
  wp.gradient = Json::parse(R"({"colors": ["#00ff00", "#0000ff"]})");
  input.background_image = test::solid(10, 10, kGreen);
  VideoCompositor compositor(input);
  const QImage frame = render(compositor, test::sources(test::solid(40, 30, kRed)), 1);
  EXPECT_EQ(frame.size(), QSize(40, 30));
  EXPECT_EQ(pixel(frame, 0, 0), kRed);  // no rounding
}

TEST(VideoCompositor, BackgroundImageFillsWhenNoGradientIsUsable) {
  CompositorInput input = test::small_input();
  auto& wp = input.state.wallpaper;
  wp.enabled = true;
  wp.padding = 10;  // 60 × 50
  wp.gradient = Json::parse(R"({"id": "custom", "colors": ["#0000ff"]})");  // one colour: not usable
  input.background_image = test::halves(200, 100, kRed, kGreen);
  VideoCompositor compositor(input);
  const QImage frame = render(compositor, test::sources(test::solid(40, 30, kBlue)), 1);
  EXPECT_TRUE(test::near(pixel(frame, 2, 2), kRed));
  EXPECT_TRUE(test::near(pixel(frame, 57, 47), kGreen));
  EXPECT_EQ(pixel(frame, 30, 25), kBlue);

  // A usable gradient wins over the picture.
  wp.gradient = Json::parse(R"(["", "", ["#0000ff", "#0000ff"]])");
  compositor.replace_input(input);
  EXPECT_TRUE(test::near(pixel(render(compositor, test::sources(std::nullopt), 1), 2, 2), kBlue));
}

TEST(VideoCompositor, LayersStackScreenCameraDrawings) {
  CompositorInput input = test::small_input();
  input.source_width = 200;
  input.source_height = 100;
  input.state.camera_style.size = "large";  // 50 × 50 at the bottom right
  input.state.camera_style.padding = 0;
  input.state.camera_style.border_radius = 0;
  input.state.camera_style.mirrored = false;
  input.state.camera_segments = {{"camera-0-1", 0, 5}};
  // Drawn on a 100 × 50 canvas: scaled ×2 to the output, covering x 160..200, y 0..70.
  input.state.drawing_segments = {drawing(0, 5, 100, 50, {filled_rect(80, 0, 20, 35, "#00ff00")})};
  VideoCompositor compositor(input);
  const FrameSources frame_sources = test::sources(test::solid(200, 100, kRed), test::solid(64, 64, kBlue));
  const QImage frame = render(compositor, frame_sources, 1);
  EXPECT_EQ(pixel(frame, 10, 10), kRed);    // screen only
  EXPECT_EQ(pixel(frame, 155, 90), kBlue);  // camera over the screen
  EXPECT_EQ(pixel(frame, 180, 60), kGreen);  // drawing over the camera
  EXPECT_EQ(pixel(frame, 180, 90), kBlue);
  EXPECT_EQ(pixel(frame, 120, 20), kRed);

  // Outside the drawing and the camera segment only the screen shows.
  const QImage later = render(compositor, frame_sources, 6);
  EXPECT_EQ(pixel(later, 155, 90), kRed);
  EXPECT_EQ(pixel(later, 180, 60), kRed);
}

TEST(VideoCompositor, CameraShowsOnlyInsideItsSegments) {
  CompositorInput input = test::small_input();
  input.state.camera_segments = {{"camera-0-1", 1, 2}};
  VideoCompositor compositor(input);
  EXPECT_FALSE(compositor.camera_visible_at(0.5));
  EXPECT_TRUE(compositor.camera_visible_at(1));
  EXPECT_TRUE(compositor.camera_visible_at(1.999));
  EXPECT_FALSE(compositor.camera_visible_at(2));  // the end is exclusive

  const FrameSources frame_sources = test::sources(test::solid(40, 30, kRed), test::solid(8, 8, kBlue));
  // Medium bubble: 8 × 8 at (40 − 8 − 0.9, 30 − 8 − 0.9).
  EXPECT_EQ(pixel(render(compositor, frame_sources, 1.5), 35, 25), kBlue);
  EXPECT_EQ(pixel(render(compositor, frame_sources, 2), 35, 25), kRed);
  // Without a camera picture the layer is skipped.
  EXPECT_EQ(pixel(render(compositor, test::sources(test::solid(40, 30, kRed)), 1.5), 35, 25), kRed);

  input.state.camera_style.visible = false;
  compositor.replace_input(input);
  EXPECT_FALSE(compositor.camera_visible_at(1.5));
  EXPECT_EQ(pixel(render(compositor, frame_sources, 1.5), 35, 25), kRed);
}

TEST(VideoCompositor, FirstFrameStillLeadsIn) {
  CompositorInput input = test::small_input();
  input.state.first_frame.enabled = true;
  input.state.first_frame.image_data = "data:image/png;base64,not-a-picture";  // does not decode
  input.state.drawing_segments = {drawing(0, 0.5, 40, 30, {filled_rect(0, 0, 10, 10, "#00ff00")})};
  input.state.camera_segments = {{"c", 0, 10}};
  VideoCompositor compositor(input);
  ASSERT_DOUBLE_EQ(compositor.lead_in_duration(), 1.0 / 30);
  EXPECT_FALSE(compositor.camera_visible_at(0.01));  // camera time starts after the lead-in
  EXPECT_TRUE(compositor.camera_visible_at(1.0 / 30));

  const FrameSources frame_sources = test::sources(test::solid(40, 30, kRed));
  const QImage still = render(compositor, frame_sources, 0);
  EXPECT_EQ(pixel(still, 30, 20), (Rgba{0, 0, 0, 255}));  // black, no screen
  EXPECT_EQ(pixel(still, 5, 5), kGreen);                  // drawings by playback time
  const QImage first = render(compositor, frame_sources, 1.0 / 30);
  EXPECT_EQ(pixel(first, 30, 20), kRed);

  // A decoded still: cover-scaled (cropped) unless "stretch".
  input.first_frame_image = test::halves(120, 30, kBlue, kGreen);  // 4:1 over 4:3
  input.state.drawing_segments.clear();
  compositor.replace_input(input);
  const QImage cover = render(compositor, frame_sources, 0);
  EXPECT_EQ(pixel(cover, 2, 15), kBlue);
  EXPECT_EQ(pixel(cover, 37, 15), kGreen);
  EXPECT_EQ(pixel(cover, 2, 0), kBlue);  // full height: never letterboxed
  input.state.first_frame.fit = "stretch";
  compositor.replace_input(input);
  const QImage stretched = render(compositor, frame_sources, 0);
  EXPECT_EQ(pixel(stretched, 2, 15), kBlue);
  EXPECT_EQ(pixel(stretched, 37, 0), kGreen);

  input.state.first_frame.enabled = false;
  compositor.replace_input(input);
  EXPECT_EQ(compositor.lead_in_duration(), 0);
  EXPECT_EQ(pixel(render(compositor, frame_sources, 0), 30, 20), kRed);
}

TEST(VideoCompositor, DeviceFrameSurroundsTheScreen) {
  CompositorInput input = test::small_input();
  input.source_width = 500;
  input.source_height = 300;
  input.state.wallpaper.enabled = true;
  input.state.wallpaper.device_frame = true;
  input.state.wallpaper.padding = 10;
  VideoCompositor compositor(input);
  const DeviceFrameGeometry g = device_frame_geometry(500, 300);
  ASSERT_EQ(g.bezel_x, 4);
  ASSERT_EQ(compositor.output_width(), 528u);
  ASSERT_EQ(compositor.output_height(), 328u);
  const QImage frame = render(compositor, test::sources(test::solid(500, 300, kRed)), 1);
  EXPECT_TRUE(test::near(pixel(frame, 12, 164), Rgba{0x1A, 0x1A, 0x1A, 255}, 20))
      << test::describe(pixel(frame, 12, 164));                       // left bezel
  EXPECT_EQ(pixel(frame, 264, 164), kRed);                            // the screen in the opening
  EXPECT_TRUE(test::near(pixel(frame, 15, 19), Rgba{0x1A, 0x1A, 0x1A, 255}, 24))
      << test::describe(pixel(frame, 15, 19));                        // the opening's rounded corner: body
  EXPECT_EQ(pixel(frame, 10, 10)[3], 0);                              // the body's rounded corner
  // Without a screen picture the frame is not drawn either.
  EXPECT_EQ(pixel(render(compositor, test::sources(std::nullopt), 1), 12, 164)[3], 0);
}

TEST(VideoCompositor, ReducedRenderPatchesRedactionsAtFullSize) {
  CompositorInput input = test::small_input();
  input.source_width = 200;
  input.source_height = 100;
  editor::Annotation::Redact redact;
  redact.id = "x";
  redact.x = 40;
  redact.y = 20;
  redact.width = 60;
  redact.height = 40;
  redact.style = "pixelate";
  redact.intensity = 5;
  input.state.drawing_segments = {drawing(0, 5, 200, 100, {editor::Annotation(redact)})};
  VideoCompositor compositor(input);

  // A screen of fine stripes: pixelating it at full size and at half size differs.
  QImage stripes(200, 100, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) stripes.setPixelColor(x, y, (x / 3 + y / 5) % 2 ? Qt::white : Qt::darkBlue);
  const FrameSources frame_sources = test::sources(stripes);

  const QImage full = render(compositor, frame_sources, 1);
  const auto half = compositor.compose_frame(frame_sources, 100, 50, 1);
  ASSERT_TRUE(half.has_value());
  ASSERT_EQ(half->size(), QSize(100, 50));

  // Inside the redaction the reduced frame is the full render scaled down.
  auto reference = canvas::RasterCanvas::create(100, 50);
  reference->draw_pixmap_rect(full, canvas::BlendMode::SourceOver, 0, 0, 100, 50);
  const QImage expected = std::move(*reference).into_pixmap();
  for (int y = 12; y < 29; ++y)
    for (int x = 22; x < 49; ++x)
      ASSERT_TRUE(test::near(pixel(*half, x, y), pixel(expected, x, y), 1))
          << x << "," << y << " " << test::describe(pixel(*half, x, y)) << " vs "
          << test::describe(pixel(expected, x, y));
}

}  // namespace
}  // namespace marvokel::composition
