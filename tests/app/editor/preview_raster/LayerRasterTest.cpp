#include "app/editor/preview_raster/LayerRaster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace marvokel::preview_raster {
namespace {

TEST(LayerGeometry, SizesFollowTheScaleAndTheLimits) {
  struct Case {
    const char* name;
    QRectF bounds;
    double scale;
    std::optional<LayerGeometry> expected;
  };
  const std::vector<Case> cases = {
      {"plain", QRectF(0, 0, 10, 10), 2, LayerGeometry{2, 0, 0, 20, 20, QRectF(0, 0, 10, 10)}},
      {"fractional bounds round outward", QRectF(0.3, 1.6, 2.5, 1), 1,
       LayerGeometry{1, 0, 1, 3, 2, QRectF(0, 1, 3, 2)}},
      {"negative origin", QRectF(-5.5, -2, 3, 1), 2, LayerGeometry{2, -11, -4, 6, 2, QRectF(-5.5, -2, 3, 1)}},
      {"empty bounds still one pixel", QRectF(4, 4, 0, 0), 1, LayerGeometry{1, 4, 4, 1, 1, QRectF(4, 4, 1, 1)}},
      {"side capped at 16383", QRectF(0, 0, 32766, 1), 1, LayerGeometry{0.5, 0, 0, 16383, 1, QRectF(0, 0, 32766, 2)}},
      {"zero scale", QRectF(0, 0, 10, 10), 0, std::nullopt},
      {"negative scale", QRectF(0, 0, 10, 10), -1, std::nullopt},
      {"not a number", QRectF(0, 0, 10, 10), NAN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = layer_geometry(c.bounds, c.scale);
    ASSERT_EQ(g.has_value(), c.expected.has_value());
    if (!g) continue;
    EXPECT_DOUBLE_EQ(g->scale, c.expected->scale);
    EXPECT_EQ(g->px0, c.expected->px0);
    EXPECT_EQ(g->py0, c.expected->py0);
    EXPECT_EQ(g->pixel_width, c.expected->pixel_width);
    EXPECT_EQ(g->pixel_height, c.expected->pixel_height);
    EXPECT_NEAR(g->rect.width(), c.expected->rect.width(), 1e-9);
    EXPECT_NEAR(g->rect.height(), c.expected->rect.height(), 1e-9);
  }
}

TEST(LayerGeometry, AreaIsCappedAtTwoToTheTwentyThird) {
  const auto g = layer_geometry(QRectF(0, 0, 4000, 4000), 1);
  ASSERT_TRUE(g);
  EXPECT_LE(double(g->pixel_width) * g->pixel_height, 8388608.0 + 2 * 4000);
  EXPECT_NEAR(g->scale, std::sqrt(8388608.0 / 16e6), 1e-12);
}

TEST(ScreenImage, PremultipliedPixelsBecomeStraightBgra) {
  struct Case {
    std::array<std::uint8_t, 4> rgba;  // premultiplied
    QRgb expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, 0},
      {{10, 20, 30, 0}, 0},
      {{200, 100, 50, 255}, qRgba(200, 100, 50, 255)},
      {{64, 0, 128, 128}, qRgba(128, 0, 255, 128)},
      {{1, 1, 1, 3}, qRgba(85, 85, 85, 3)},
      {{5, 5, 5, 4}, qRgba(255, 255, 255, 4)},  // inconsistent input saturates
  };
  for (const auto& c : cases) {
    QImage pixmap(1, 1, QImage::Format_RGBA8888_Premultiplied);
    std::copy(c.rgba.begin(), c.rgba.end(), pixmap.scanLine(0));
    const auto image = to_screen_image(pixmap);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image->pixels.pixel(0, 0), c.expected) << int(c.rgba[0]) << "," << int(c.rgba[3]);
  }
  QImage pixmap(1, 1, QImage::Format_RGBA8888_Premultiplied);
  EXPECT_NE(to_screen_image(pixmap)->id, to_screen_image(pixmap)->id);
}

TEST(ScreenImage, StraightPixelsPremultiplyWithOrWithoutRounding) {
  QImage bgra(3, 1, QImage::Format_ARGB32);
  bgra.setPixel(0, 0, qRgba(3, 100, 255, 128));
  bgra.setPixel(1, 0, qRgba(9, 9, 9, 0));
  bgra.setPixel(2, 0, qRgba(7, 8, 9, 255));
  const QImage truncated = to_premultiplied_rgba(bgra, QRect(0, 0, 3, 1), false);
  const QImage rounded = to_premultiplied_rgba(bgra, QRect(0, 0, 3, 1), true);
  const std::uint8_t* t = truncated.constScanLine(0);
  const std::uint8_t* r = rounded.constScanLine(0);
  EXPECT_EQ((std::array<int, 4>{t[0], t[1], t[2], t[3]}), (std::array<int, 4>{1, 50, 128, 128}));
  EXPECT_EQ((std::array<int, 4>{r[0], r[1], r[2], r[3]}), (std::array<int, 4>{2, 50, 128, 128}));
  EXPECT_EQ((std::array<int, 4>{t[4], t[5], t[6], t[7]}), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ((std::array<int, 4>{t[8], t[9], t[10], t[11]}), (std::array<int, 4>{7, 8, 9, 255}));
}

TEST(SourceDrawing, LandsBeneathWhatTheCanvasHolds) {
  QImage source(4, 4, QImage::Format_ARGB32);
  source.fill(qRgba(0, 0, 255, 255));
  RasterContext context;
  context.source = RasterSource{ui_image::make_ui_image(source), 4, 4, 0, 0};
  const auto g = layer_geometry(QRectF(0, 0, 4, 4), 1);
  auto canvas = layer_canvas(*g, context);
  ASSERT_TRUE(canvas);
  QPainterPath left_half;
  left_half.addRect(0, 0, 2, 4);
  canvas->fill_path(left_half, canvas::ColorF{1, 0, 0, 1});
  draw_source_beneath(*canvas, context, QRectF(0, 0, 4, 4));
  const QImage& px = canvas->pixmap();
  EXPECT_EQ(px.pixelColor(0, 1), QColor(255, 0, 0));
  EXPECT_EQ(px.pixelColor(3, 1), QColor(0, 0, 255));

  // Short pixel data draws nothing.
  RasterContext short_context = context;
  short_context.source.width = 8;
  auto empty = layer_canvas(*g, short_context);
  draw_source_beneath(*empty, short_context, QRectF(0, 0, 4, 4));
  EXPECT_EQ(empty->pixmap().pixelColor(3, 1).alpha(), 0);
}

TEST(StageTileMask, KeepsLayersBeneathOpaqueTilePixels) {
  // A 4 x 1 stage tile: opaque at x 0 and 1, transparent at 2 and 3.
  QImage tile(4, 1, QImage::Format_ARGB32);
  tile.setPixel(0, 0, qRgba(0, 0, 0, 255));
  tile.setPixel(1, 0, qRgba(0, 0, 0, 255));
  tile.setPixel(2, 0, qRgba(0, 0, 0, 0));
  tile.setPixel(3, 0, qRgba(0, 0, 0, 0));
  RasterContext context;
  context.stage_tiles = StageTilesContext{{image_tiles::ImageTile{ui_image::make_ui_image(tile), 0, 0, 4, 1, 0, 0}},
                                          0, 0, 5, 1};
  const auto g = layer_geometry(QRectF(0, 0, 6, 1), 1);
  QImage pixmap(6, 1, QImage::Format_RGBA8888_Premultiplied);
  pixmap.fill(QColor(255, 255, 255, 255));
  apply_stage_tile_mask(pixmap, *g, context);
  const std::vector<int> alphas = {0, 0, 255, 255, 255, 0};  // x 4: stage, no tile; x 5: outside the stage
  for (int x = 0; x < 6; ++x) EXPECT_EQ(pixmap.pixelColor(x, 0).alpha(), alphas[std::size_t(x)]) << x;

  // A tile whose image is smaller than its rectangle abandons the mask.
  context.stage_tiles->tiles[0].width = 6;
  context.stage_tiles->width = 6;
  QImage untouched(6, 1, QImage::Format_RGBA8888_Premultiplied);
  untouched.fill(QColor(255, 255, 255, 255));
  apply_stage_tile_mask(untouched, *g, context);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(untouched.pixelColor(x, 0).alpha(), 255) << x;
}

}  // namespace
}  // namespace marvokel::preview_raster
