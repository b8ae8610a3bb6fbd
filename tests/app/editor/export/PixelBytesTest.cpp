// The byte-level output steps: display conversion, opacity test, alpha drop
// and JPEG encoding.
#include "app/editor/export/PixelBytes.h"

#include <gtest/gtest.h>

#include <QImage>

#include "support/QtApp.h"

namespace marvokel::exporting {
namespace {

TEST(PixelBytes, UiImageSwapsRedAndBlueAndTakesFreshIds) {
  const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8};
  const UiImage first = to_ui_image(2, 1, rgba);
  ASSERT_EQ(first.image.format(), QImage::Format_ARGB32);
  const std::uint8_t* bytes = first.image.constScanLine(0);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8), (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  const UiImage second = to_ui_image(2, 1, rgba);
  EXPECT_GT(second.id, first.id);
}

TEST(PixelBytes, OpacityLooksAtEveryCompleteAlpha) {
  EXPECT_TRUE(all_opaque(std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_FALSE(all_opaque(std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 254}));
  // A trailing partial group is not a pixel.
  EXPECT_TRUE(all_opaque(std::vector<std::uint8_t>{1, 2, 3, 255, 0, 0, 0}));
}

TEST(PixelBytes, DroppingAlphaKeepsColoursUnblended) {
  EXPECT_EQ(drop_alpha(std::vector<std::uint8_t>{10, 20, 30, 0, 40, 50, 60, 128}),
            (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
}

TEST(PixelBytes, JpegDecodesToTheSameSizeAndColour) {
  test::qt_app();
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  auto jpeg = encode_jpeg(16, 8, rgb);
  ASSERT_TRUE(jpeg) << jpeg.error();
  ASSERT_GE(jpeg->size(), 3u);
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  const QImage back = QImage::fromData(jpeg->data(), int(jpeg->size()), "JPEG");
  ASSERT_EQ(back.size(), QSize(16, 8));
  const QColor pixel = back.pixelColor(8, 4);
  EXPECT_NEAR(pixel.red(), 200, 4);
  EXPECT_NEAR(pixel.green(), 40, 4);
  EXPECT_NEAR(pixel.blue(), 90, 4);
  EXPECT_FALSE(encode_jpeg(0, 8, rgb));
}

}  // namespace
}  // namespace marvokel::exporting
