#include "platform/PixelFormat.h"

#include <gtest/gtest.h>

#include <array>

namespace marvokel::platform {
namespace {

std::array<int, 4> at(const RgbaImage& image, int x, int y) {
  const auto* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(PixelFormatTest, ReadsTrueColourLayoutsAndRowPadding) {
  // 2x2 BGRX little-endian, rows padded to 12 bytes.
  const std::uint8_t bgrx[] = {0x10, 0x20, 0x30, 0xEE, 0x01, 0x02, 0x03, 0xEE, 0, 0, 0, 0,
                               0xFF, 0x00, 0x00, 0xEE, 0x00, 0xFF, 0x00, 0xEE, 0, 0, 0, 0};
  RgbaImage out(2, 2);
  ServerImageFormat f;  // depth 24, 32 bpp, LSB first
  ASSERT_TRUE(paintServerImage(bgrx, sizeof bgrx, 2, 2, f, out, 0, 0, Paint::replace));
  EXPECT_EQ(at(out, 0, 0), (std::array<int, 4>{0x30, 0x20, 0x10, 255}));  // the padding byte is not alpha
  EXPECT_EQ(at(out, 1, 0), (std::array<int, 4>{0x03, 0x02, 0x01, 255}));
  EXPECT_EQ(at(out, 0, 1), (std::array<int, 4>{0, 0, 0xFF, 255}));
  EXPECT_EQ(at(out, 1, 1), (std::array<int, 4>{0, 0xFF, 0, 255}));

  // The same pixel big-endian.
  const std::uint8_t xrgb[] = {0xEE, 0x30, 0x20, 0x10};
  RgbaImage one(1, 1);
  f.lsbFirst = false;
  ASSERT_TRUE(paintServerImage(xrgb, sizeof xrgb, 1, 1, f, one, 0, 0, Paint::replace));
  EXPECT_EQ(at(one, 0, 0), (std::array<int, 4>{0x30, 0x20, 0x10, 255}));

  // RGB 565: full red and full blue scale to 255.
  const std::uint8_t rgb565[] = {0x00, 0xF8, 0x1F, 0x00};
  RgbaImage two(2, 1);
  ServerImageFormat f16{16, 16, 0xF800, 0x07E0, 0x001F, true};
  ASSERT_TRUE(paintServerImage(rgb565, sizeof rgb565, 2, 1, f16, two, 0, 0, Paint::replace));
  EXPECT_EQ(at(two, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(two, 1, 0), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(PixelFormatTest, ArgbWindowsBlendPremultipliedOverWhatIsBeneath) {
  ServerImageFormat argb{32, 32, 0xFF0000, 0xFF00, 0xFF, true};
  // Half-transparent red, premultiplied: (128, 0, 0, 128); fully transparent: nothing.
  const std::uint8_t pixels[] = {0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00};
  RgbaImage out(2, 1);
  for (int x = 0; x < 2; ++x) {
    auto* p = out.pixel(x, 0);
    p[0] = 0, p[1] = 0, p[2] = 200, p[3] = 255;  // blue beneath
  }
  ASSERT_TRUE(paintServerImage(pixels, sizeof pixels, 2, 1, argb, out, 0, 0, Paint::over));
  EXPECT_EQ(at(out, 0, 0), (std::array<int, 4>{128, 0, 100, 255}));
  EXPECT_EQ(at(out, 1, 0), (std::array<int, 4>{0, 0, 200, 255}));

  // Painted over nothing, the colour is un-premultiplied and keeps its alpha.
  RgbaImage alone(1, 1);
  ASSERT_TRUE(paintServerImage(pixels, 4, 1, 1, argb, alone, 0, 0, Paint::replace));
  EXPECT_EQ(at(alone, 0, 0), (std::array<int, 4>{255, 0, 0, 128}));
}

TEST(PixelFormatTest, RefusesDataTooShortOrOfUnknownPixelSize) {
  const std::uint8_t tiny[4] = {};
  RgbaImage out(2, 1);
  EXPECT_FALSE(paintServerImage(tiny, sizeof tiny, 2, 1, ServerImageFormat{}, out, 0, 0, Paint::replace));
  ServerImageFormat oneBit{1, 1, 0, 0, 0, true};
  EXPECT_FALSE(paintServerImage(tiny, sizeof tiny, 2, 1, oneBit, out, 0, 0, Paint::replace));
}

}  // namespace
}  // namespace marvokel::platform
