#include "app/video/composition/Background.h"

#include <gtest/gtest.h>

#include "CompositorFixture.h"

namespace marvokel::composition {
namespace {

using json::Json;
using test::pixel;
using test::Rgba;

model::VideoWallpaperSettings with_aspect(Json aspect) {
  model::VideoWallpaperSettings wp;
  wp.aspect_ratio = std::move(aspect);
  return wp;
}

TEST(Background, AspectRatioIsReadOnlyFromTwoUsableNumbers) {
  EXPECT_EQ(read_width_height(with_aspect(Json::parse(R"({"width": 16, "height": 9})"))), AspectPair(16, 9));
  EXPECT_EQ(read_width_height(with_aspect(Json::parse(R"({"width": 1.5, "height": 1, "x": 0})"))), AspectPair(1.5, 1));
  const char* none[] = {R"({"width": 0, "height": 0})", R"({"width": 16, "height": 0})",
                        R"({"width": 0, "height": 9})", R"({"width": "16", "height": 9})",
                        R"({"width": 16})",           R"([16, 9])",
                        R"("16:9")",                  "null",
                        R"({"width": -16, "height": 9})"};
  for (const char* text : none) EXPECT_FALSE(read_width_height(with_aspect(Json::parse(text)))) << text;
  EXPECT_FALSE(read_width_height(model::VideoWallpaperSettings{}));
}

TEST(Background, LayoutPadsThenFitsTheAspect) {
  struct Case {
    std::optional<AspectPair> aspect;
    double cw, ch, padding;
    CanvasLayout expected;
  };
  const Case cases[] = {
      {std::nullopt, 1920, 1080, 0, {1920, 1080, 0, 0}},
      {std::nullopt, 1920, 1080, 50, {2020, 1180, 50, 50}},
      // Wider than 2020:1180 → the width grows and the content is re-centred.
      {AspectPair{16, 9}, 1920, 1080, 50, {2098, 1180, 89, 50}},
      // Square: the height grows to the width; padding is only the minimum margin.
      {AspectPair{1, 1}, 100, 50, 10, {120, 120, 10, 35}},
      {AspectPair{9, 16}, 100, 100, 0, {100, 178, 0, 39}},
      {AspectPair{0, 0}, 40, 30, 5, {50, 40, 5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_canvas(c.aspect, c.cw, c.ch, c.padding), c.expected)
        << c.cw << "x" << c.ch << " padding " << c.padding;
  }
}

TEST(Background, ShadowFromStrength) {
  EXPECT_FALSE(shadow_from_strength(0).has_value());
  const auto s = shadow_from_strength(100);
  ASSERT_TRUE(s.has_value());
  EXPECT_FLOAT_EQ(s->color.a, 1.0f / 3.0f);
  EXPECT_EQ(s->color.r, 0);
  EXPECT_EQ(s->blur, 25);
  EXPECT_EQ(s->offset_x, 0);
  EXPECT_EQ(s->offset_y, 8);  // round(7.5), half away from zero
  EXPECT_FLOAT_EQ(shadow_from_strength(600)->color.a, 0.5f);
  EXPECT_EQ(shadow_from_strength(-30)->color.a, 0);  // negative alpha is transparent
  EXPECT_EQ(shadow_from_strength(std::nan(""))->color.a, 0);
}

TEST(Background, GradientParsing) {
  const auto read = [](const char* text) { return parse_wallpaper_gradient(Json::parse(text)); };
  const auto full = read(R"({"id": "g", "name": "Sunset", "colors": ["#f00", "#00f"], "angle": 45, "extra": 1})");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(*full, (WallpaperGradient{"g", "Sunset", {"#f00", "#00f"}, 45}));
  EXPECT_EQ(read(R"(["a", "b", ["#fff"]])"), (WallpaperGradient{"a", "b", {"#fff"}, 0}));
  EXPECT_EQ(read(R"([])"), WallpaperGradient{});
  EXPECT_EQ(read(R"({})"), WallpaperGradient{});
  const char* absent[] = {R"({"angle": "90"})",        R"({"colors": ["#fff", 3]})", R"({"id": null})",
                          R"(["a", "b", [], 0, "x"])", R"("crimson-wave")",         R"(12)",
                          R"({"colors": "#fff"})"};
  for (const char* text : absent) EXPECT_FALSE(read(text).has_value()) << text;
  EXPECT_FALSE(parse_wallpaper_gradient(std::nullopt).has_value());
}

TEST(Background, WallpaperAvailability) {
  EXPECT_TRUE(wallpaper_is_available({"", "", {"#000", "#fff"}, 0}));
  EXPECT_FALSE(wallpaper_is_available({"custom", "", {"#000"}, 0}));
  EXPECT_TRUE(wallpaper_is_available({"crimson-wave", "", {}, 0}));
  EXPECT_FALSE(wallpaper_is_available({}));
}

QImage paint(const WallpaperGradient& gradient, int w, int h) {
  auto canvas = canvas::RasterCanvas::create(w, h);
  draw_wallpaper(*canvas, gradient, w, h);
  return std::move(*canvas).into_pixmap();
}

TEST(Background, LinearGradientRunsAlongTheAngle) {
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // 90 degrees: left to right.
  const QImage across = paint({"", "", {"#ff0000", "#0000ff"}, 90}, 100, 20);
  EXPECT_TRUE(test::near(pixel(across, 0, 10), red, 6)) << test::describe(pixel(across, 0, 10));
  EXPECT_TRUE(test::near(pixel(across, 99, 10), blue, 6)) << test::describe(pixel(across, 99, 10));
  // 0 degrees: bottom to top.
  const QImage up = paint({"", "", {"#ff0000", "#0000ff"}, 0}, 20, 100);
  EXPECT_TRUE(test::near(pixel(up, 10, 99), red, 6)) << test::describe(pixel(up, 10, 99));
  EXPECT_TRUE(test::near(pixel(up, 10, 0), blue, 6));
  // Three stops: the middle colour at the middle.
  const QImage three = paint({"", "", {"#ff0000", "#00ff00", "#0000ff"}, 90}, 101, 4);
  EXPECT_TRUE(test::near(pixel(three, 50, 2), Rgba{0, 255, 0, 255}, 8)) << test::describe(pixel(three, 50, 2));
  // An unparseable colour is transparent in its stop.
  const QImage fading = paint({"", "", {"#ff0000", "no colour"}, 90}, 100, 4);
  EXPECT_LT(pixel(fading, 99, 2)[3], 10);
  // One colour without a built-in id paints nothing.
  const QImage nothing = paint({"custom", "", {"#ff0000"}, 90}, 10, 10);
  EXPECT_EQ(pixel(nothing, 5, 5), (Rgba{0, 0, 0, 0}));
}

TEST(Background, BuiltinWallpaperIsRenderedOnceAndCovers) {
  const WallpaperGradient builtin{"crimson-wave", "", {}, 0};
  const auto before = wallpaper_cache_stats();
  const QImage first = paint(builtin, 64, 32);
  const QImage second = paint(builtin, 64, 32);
  const auto after = wallpaper_cache_stats();
  EXPECT_EQ(after.renders, before.renders + 1);
  EXPECT_GE(after.entries, 1u);
  EXPECT_LE(after.entries, 2u);
  EXPECT_LE(after.bytes, kWallpaperCacheBudget);
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 31}, {63, 31}, {32, 16}}) {
    EXPECT_EQ(pixel(first, x, y)[3], 255) << x << "," << y;
  }
  EXPECT_EQ(first, second);
  // Two other sizes: the cache never holds more than two entries.
  paint(builtin, 30, 90);
  paint(builtin, 200, 10);
  EXPECT_LE(wallpaper_cache_stats().entries, 2u);
}

TEST(Background, ImageCoverCropsTheLongerSide) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255};
  // A 2:1 picture over a 60 × 50 area: drawn 100 × 50 from x = -20, so the
  // halves meet at x = 30.
  auto canvas = canvas::RasterCanvas::create(60, 50);
  draw_image_cover(*canvas, test::halves(200, 100, red, green), canvas::SamplingQuality::Bicubic, 60, 50);
  const QImage out = std::move(*canvas).into_pixmap();
  EXPECT_TRUE(test::near(pixel(out, 0, 0), red));
  EXPECT_TRUE(test::near(pixel(out, 28, 49), red));
  EXPECT_TRUE(test::near(pixel(out, 32, 25), green));
  EXPECT_TRUE(test::near(pixel(out, 59, 49), green));
  // A tall picture over a wide area: the full width, cropped top and bottom.
  auto tall = canvas::RasterCanvas::create(40, 10);
  draw_image_cover(*tall, test::halves(10, 40, red, green), canvas::SamplingQuality::Bilinear, 40, 10);
  const QImage t = std::move(*tall).into_pixmap();
  EXPECT_TRUE(test::near(pixel(t, 2, 5), red));
  EXPECT_TRUE(test::near(pixel(t, 37, 5), green));
  EXPECT_EQ(pixel(t, 0, 0)[3], 255);
}

}  // namespace
}  // namespace marvokel::composition
