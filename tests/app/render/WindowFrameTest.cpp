#include "app/render/WindowFrame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <array>
#include <cmath>

#include "CanvasTestSupport.h"
#include "app/theme/color/Color.h"

namespace marvokel::window_frame {
namespace {

using canvas::ColorF;
using canvas::RasterCanvas;
using canvas::test::alpha_at;
using canvas::test::make_canvas;

std::array<int, 4> pixel(const QImage& img, int x, int y) {
  const std::uint8_t* p = img.constScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::array<int, 4> rgba8(std::string_view text) {
  const auto c = color::parse_or(text, ColorF{}).to_rgba8();
  return {c[0], c[1], c[2], c[3]};
}

void expect_near(const std::array<int, 4>& got, const std::array<int, 4>& want, int tolerance, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

QImage solid(int w, int h, QColor color) {
  QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
  img.fill(color);
  return img;
}

TEST(WindowFrame, ThemesDrawTheirBarImageAndRoundedCorners) {
  const QImage image = solid(200, 80, QColor(0, 0, 255));
  for (std::string_view theme : {"macos-light", "macos-dark", "windows-light", "windows-dark"}) {
    SCOPED_TRACE(std::string(theme));
    const auto colors = theme_colors(theme);
    ASSERT_TRUE(colors);
    RasterCanvas canvas = make_canvas(240, 140);
    draw_window_frame(canvas, theme, std::nullopt, std::nullopt, 20, 10, 200, 80, 1, 0, &image, false);
    const QImage& px = canvas.pixmap();
    // The bar is 28 high, between the buttons of either side.
    expect_near(pixel(px, 120, 12), rgba8(colors->title_bar), 1, "bar");
    expect_near(pixel(px, 120, 36), rgba8(colors->title_bar), 1, "bar bottom");
    expect_near(pixel(px, 120, 60), {0, 0, 255, 255}, 0, "image");
    expect_near(pixel(px, 219, 80), {0, 0, 255, 255}, 0, "image right edge");
    expect_near(pixel(px, 120, 117), {0, 0, 255, 255}, 0, "image bottom edge");
    // Rounded corners (radius 8 or 10) leave the four corner pixels empty.
    for (auto [cx, cy] : {std::pair{20, 10}, {219, 10}, {20, 117}, {219, 117}}) {
      EXPECT_EQ(alpha_at(px, cx, cy), 0) << cx << "," << cy;
    }
    // Nothing outside the window without shadow or outline.
    EXPECT_EQ(alpha_at(px, 10, 50), 0);
    EXPECT_EQ(alpha_at(px, 120, 125), 0);
    // (22.5, 12.5) lies inside a corner of radius 8 and outside one of radius 10.
    if (is_windows_theme(theme)) {
      EXPECT_GT(alpha_at(px, 22, 12), 150);
    } else {
      EXPECT_LT(alpha_at(px, 22, 12), 60);
    }
  }
}

TEST(WindowFrame, UnknownThemesDrawNothing) {
  const QImage image = solid(20, 20, Qt::red);
  for (std::string_view theme : {"none", "", "macos", "Windows-Dark"}) {
    EXPECT_FALSE(theme_colors(theme)) << theme;
    RasterCanvas canvas = make_canvas(60, 80);
    draw_window_frame_default(canvas, theme, canvas::CanvasShadow{{0, 0, 0, 1}, 4, 0, 2}, "#00FF00", 5, 5, 20, 20,
                              1, 4, &image);
    EXPECT_TRUE(canvas::test::ink_bounds(canvas.pixmap()).isEmpty()) << theme;
  }
}

TEST(WindowFrame, TrafficLightsSitAtTheirPlacesAndShrinkInNarrowWindows) {
  const auto bar = rgba8("#E8E8E8");
  struct Case {
    float scale, width, x_first, step, radius;
  };
  // Wide at scale 1 and 2; 33 wide (half of 66) halves them.
  const Case cases[] = {{1, 200, 13, 20, 6}, {2, 300, 26, 40, 12}, {1, 33, 6.5f, 10, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    RasterCanvas canvas = make_canvas(400, 140);
    draw_window_frame(canvas, "macos-light", std::nullopt, std::nullopt, 10, 10, c.width, 40, c.scale, 0, nullptr,
                      false);
    const int cy = int(10 + 14 * c.scale);
    for (int i = 0; i < 3; ++i) {
      const int cx = int(std::floor(10 + c.x_first + float(i) * c.step));
      expect_near(pixel(canvas.pixmap(), cx, cy), rgba8(kTrafficLights[i]), 2, "light centre");
      // Just outside the light's radius the bar shows again.
      const int beyond = int(std::ceil(10 + c.x_first + float(i) * c.step + c.radius + 1));
      expect_near(pixel(canvas.pixmap(), beyond, cy), bar, 2, "beside the light");
    }
  }
}

TEST(WindowFrame, WindowsThemesDrawThreeCaptionGlyphsInTheTextColour) {
  RasterCanvas canvas = make_canvas(260, 120);
  draw_window_frame(canvas, "windows-dark", std::nullopt, std::nullopt, 10, 10, 240, 60, 1, 0, nullptr, false);
  const QImage& px = canvas.pixmap();
  const int right = 250, cy = 24;
  auto brightness = [&](int x, int y) { return pixel(px, x, y)[0]; };
  const int bar = rgba8("#202020")[0];
  // Close: the cross's centre is fully white.
  EXPECT_GE(brightness(right - 17, cy), 230);
  EXPECT_GE(brightness(right - 17 - 3, cy - 3), 150);
  // Maximise: an outlined 8 × 8 square, hollow inside.
  int brightest_edge = 0;
  for (int y = cy - 5; y <= cy + 5; ++y) brightest_edge = std::max(brightest_edge, brightness(right - 51 - 4, y));
  EXPECT_GE(brightest_edge, 100);
  EXPECT_NEAR(brightness(right - 51, cy), bar, 2);
  // Minimise: a line 3 px below the centre.
  EXPECT_GE(std::max(brightness(right - 85, cy + 2), brightness(right - 85, cy + 3)), 100);
  EXPECT_NEAR(brightness(right - 85, cy - 3), bar, 2);
  // No traffic lights on the left.
  EXPECT_NEAR(brightness(23, cy), bar, 2);
}

TEST(WindowFrame, ShadowInsetAndOutline) {
  RasterCanvas canvas = make_canvas(200, 160);
  const canvas::CanvasShadow shadow{{0, 0, 0, 0.5f}, 12, 0, 6};
  draw_window_frame_default(canvas, "windows-light", shadow, "#00FF00", 30, 20, 100, 60, 1, 10, nullptr);
  const QImage& px = canvas.pixmap();
  // Body 120 × 108 at (30, 20); the content colour fills it under the inset.
  expect_near(pixel(px, 35, 20 + 28 + 5), {0, 255, 0, 255}, 1, "inset");
  expect_near(pixel(px, 80, 90), {0, 255, 0, 255}, 1, "inset under the missing image");
  // The shadow falls below the window, fading with distance.
  const int below = alpha_at(px, 90, 20 + 108 + 4);
  EXPECT_GT(below, 10);
  EXPECT_GT(below, alpha_at(px, 90, 20 + 108 + 14));
  EXPECT_EQ(alpha_at(px, 90, 155), 0);
  EXPECT_EQ(alpha_at(px, 2, 60), 0);
  // The outline (#8A8A8A, width 1) straddles the edge: half of it lies outside the body.
  const auto outside = pixel(px, 90, 19);
  EXPECT_GT(outside[3], 60);
  EXPECT_NEAR(double(outside[0]) / outside[3] * 255, 0x8A, 12);

  RasterCanvas plain = make_canvas(200, 160);
  draw_window_frame(plain, "windows-light", std::nullopt, std::nullopt, 30, 20, 100, 60, 1, 10, nullptr, false);
  EXPECT_EQ(alpha_at(plain.pixmap(), 90, 19), 0);
  // Without shadow the body is not filled: only the bar is drawn.
  EXPECT_EQ(alpha_at(plain.pixmap(), 80, 90), 0);
}

TEST(WindowFrame, PictureForReview) {
  const QImage image = canvas::test::pattern_image(160, 90);
  RasterCanvas canvas = make_canvas(440, 320);
  canvas.fill_path(canvas::test::rect_path(0, 0, 440, 320), ColorF{0.55f, 0.62f, 0.75f, 1});
  const canvas::CanvasShadow shadow{{0, 0, 0, 0.45f}, 20, 0, 8};
  draw_window_frame_default(canvas, "macos-light", shadow, std::nullopt, 20, 20, 160, 90, 1, 0, &image);
  draw_window_frame_default(canvas, "macos-dark", shadow, "#333333", 240, 20, 160, 90, 1, 6, &image);
  draw_window_frame_default(canvas, "windows-light", shadow, std::nullopt, 20, 170, 160, 90, 1, 0, &image);
  draw_window_frame_default(canvas, "windows-dark", shadow, std::nullopt, 240, 170, 160, 90, 1, 0, &image);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 100, 100), 255);
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(canvas.pixmap().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/frames.png"));
}

}  // namespace
}  // namespace marvokel::window_frame
