#include <gtest/gtest.h>

#include <random>

#include "app/editor/export/PixelConversions.h"

namespace marvokel::window {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pixel(const QImage& image, int x, int y) {
  const std::uint8_t* p = image.constScanLine(y) + x * 4;
  return Bytes(p, p + 4);
}

TEST(PixelConversionsTest, PremultiplyTruncatesAndUnpremultiplyRoundsBack) {
  const Bytes rgba = {255, 100, 7, 128, 1, 1, 1, 1, 9, 8, 7, 0, 10, 20, 30, 255};
  auto converted = premultiplied_with_opacity(4, 1, rgba);
  ASSERT_TRUE(converted.has_value());
  EXPECT_FALSE(converted->opaque);
  EXPECT_EQ(converted->pixmap.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(pixel(converted->pixmap, 0, 0), (Bytes{128, 50, 3, 128}));
  EXPECT_EQ(pixel(converted->pixmap, 1, 0), (Bytes{0, 0, 0, 1}));
  EXPECT_EQ(pixel(converted->pixmap, 2, 0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(pixel(converted->pixmap, 3, 0), (Bytes{10, 20, 30, 255}));

  auto back = pixmap_to_rgba(converted->pixmap);
  ASSERT_TRUE(back.has_value());
  // 128 × 255 + 64 over 128 = 255; 50 → 100; 3 → 6; alpha 1 channel 0 → 0.
  EXPECT_EQ(back->bytes, (Bytes{255, 100, 6, 128, 0, 0, 0, 1, 0, 0, 0, 0, 10, 20, 30, 255}));
  EXPECT_EQ(unpremultiply_channel(1, 1), 255);
  EXPECT_EQ(unpremultiply_channel(200, 100), 255);  // capped

  auto opaque = premultiplied_with_opacity(1, 1, Bytes{1, 2, 3, 255});
  ASSERT_TRUE(opaque.has_value());
  EXPECT_TRUE(opaque->opaque);
  // An empty image still gives a 1 × 1 buffer.
  auto empty = premultiplied_with_opacity(0, 0, Bytes{});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->pixmap.size(), QSize(1, 1));
  EXPECT_FALSE(premultiplied_with_opacity(2, 2, Bytes(15)).has_value());
}

TEST(PixelConversionsTest, DecodedImagesOfAnyLayoutBecomePixmaps) {
  const images::DecodedImage grey{2, 1, images::PixelLayout::GrayAlpha8, {200, 255, 100, 51}};
  auto converted = image_to_pixmap(grey);
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(pixel(converted->pixmap, 0, 0), (Bytes{200, 200, 200, 255}));
  EXPECT_EQ(pixel(converted->pixmap, 1, 0), (Bytes{20, 20, 20, 51}));
}

// Large enough for several bands: each band must give what one pass gives.
TEST(PixelConversionsTest, RenderParallelSwapsRedAndBlueInEveryBand) {
  QImage pixmap(700, 600, QImage::Format_RGBA8888_Premultiplied);
  std::mt19937 random(5);
  for (int y = 0; y < pixmap.height(); ++y) {
    std::uint8_t* row = pixmap.scanLine(y);
    for (int x = 0; x < pixmap.width(); ++x) {
      const std::uint8_t a = std::uint8_t(random());
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = std::uint8_t(random() % (a + 1u));
      row[x * 4 + 3] = a;
    }
  }
  auto image = exporting::render_parallel(pixmap);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.format(), QImage::Format_ARGB32);
  EXPECT_NE(image->id, 0u);
  QImage single(pixmap.width(), pixmap.height(), QImage::Format_ARGB32);
  exporting::render_rows(pixmap, single, 0, std::uint32_t(pixmap.height()));
  EXPECT_EQ(image->pixels, single);
  const Bytes source = pixel(pixmap, 123, 456);
  const Bytes shown = pixel(image->pixels, 123, 456);
  if (source[3] != 0) {
    EXPECT_EQ(shown[0], unpremultiply_channel(source[2], source[3]));
    EXPECT_EQ(shown[2], unpremultiply_channel(source[0], source[3]));
  }
  EXPECT_EQ(shown[3], source[3]);
  EXPECT_NE(exporting::render_parallel(pixmap)->id, image->id);
}

TEST(PixelConversionsTest, BackdropImagesAreAtMost1024) {
  QImage wide(3000, 600, QImage::Format_RGBA8888_Premultiplied);
  wide.fill(QColor(10, 20, 30));
  auto image = display_image_max_1024(wide);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.size(), QSize(1024, 205));  // 600 × 1024 / 3000 = 204.8
  EXPECT_EQ(pixel(image->pixels, 500, 100), (Bytes{30, 20, 10, 255}));
  QImage small(40, 20, QImage::Format_RGBA8888_Premultiplied);
  small.fill(Qt::transparent);
  EXPECT_EQ(display_image_max_1024(small)->pixels.size(), QSize(40, 20));
}

TEST(PixelConversionsTest, TilesOverlapTheirNeighboursOverTheColour) {
  QImage pixmap(8200, 8, QImage::Format_RGBA8888_Premultiplied);
  pixmap.fill(Qt::transparent);
  pixmap.setPixelColor(8191, 0, QColor(255, 0, 0));
  pixmap.setPixelColor(8192, 0, QColor(0, 255, 0));
  auto tiles = display_tiles(pixmap, {1, 2, 3});
  ASSERT_TRUE(tiles.has_value());
  ASSERT_EQ(tiles->size(), 2u);
  const auto& first = (*tiles)[0];
  const auto& second = (*tiles)[1];
  EXPECT_EQ(std::tie(first.x, first.width, first.left_overlap, first.top_overlap),
            std::make_tuple(0u, 8192u, 0u, 0u));
  EXPECT_EQ(first.image->pixels.size(), QSize(8195, 8));
  EXPECT_EQ(std::tie(second.x, second.width, second.left_overlap), std::make_tuple(8192u, 8u, 3u));
  EXPECT_EQ(second.image->pixels.size(), QSize(11, 8));
  // The neighbour's pixel shows in the overlap; transparent areas show the colour.
  EXPECT_EQ(pixel(first.image->pixels, 8192, 0), (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(pixel(second.image->pixels, 2, 0), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(pixel(second.image->pixels, 5, 3), (Bytes{3, 2, 1, 255}));
}

}  // namespace
}  // namespace marvokel::window
