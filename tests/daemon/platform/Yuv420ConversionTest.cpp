#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "daemon/platform/LibavSupport.h"
#include "daemon/platform/Yuv420Conversion.h"

namespace marvokel::daemon::libav {
namespace {

struct Planes {
  Planes(int width, int height)
      : linesizes{width + 32, width / 2 + 16, width / 2 + 16},
        luma(std::size_t(linesizes[0]) * height, 7), blue(std::size_t(linesizes[1]) * height / 2, 7),
        red(std::size_t(linesizes[2]) * height / 2, 7) {}
  int linesizes[3];
  std::vector<std::uint8_t> luma, blue, red;
  std::uint8_t* data[3] = {luma.data(), blue.data(), red.data()};

  int y(int x, int row) const { return luma[std::size_t(row) * linesizes[0] + x]; }
  int cb(int x, int row) const { return blue[std::size_t(row / 2) * linesizes[1] + x / 2]; }
  int cr(int x, int row) const { return red[std::size_t(row / 2) * linesizes[2] + x / 2]; }
};

// A screen as recordings see it: a light page with dark and coloured text
// strokes, a coloured title bar, and a photo-like corner of random pixels.
std::vector<std::uint8_t> screen_picture(int width, int height) {
  std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
      const bool ink = (x * 7 + y * 3) % 11 == 0 && y % 13 < 9;
      std::uint32_t rgb = ink ? (x % 3 == 0 ? 0xc0301c : 0x202428) : 0xf4f1ea;
      if (y < 24) rgb = 0x2d4e6b;
      if (x >= width * 3 / 4 && y >= height / 2) rgb = random() & 0xffffff;
      p[0] = rgb & 0xff;
      p[1] = (rgb >> 8) & 0xff;
      p[2] = (rgb >> 16) & 0xff;
      p[3] = 0xff;
    }
  return bgra;
}

TEST(Yuv420Conversion, BandsGiveThePlanesOfOneWholeConversion) {
  struct Case {
    int width, height, bands, expectedBands;
  };
  // Noise: every row differs from its neighbours in every channel, so a band
  // that took a row of its neighbour's shows.
  for (const Case c : {Case{1920, 1080, 4, 4}, Case{320, 200, 3, 3}, Case{96, 130, 8, 2}, Case{2, 2, 4, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::mt19937 random(static_cast<unsigned>(c.width * 7 + c.height));
    std::vector<std::uint8_t> bgra(std::size_t(c.width) * c.height * 4);
    for (auto& byte : bgra) byte = static_cast<std::uint8_t>(random());
    Planes whole(c.width, c.height), banded(c.width, c.height);
    Yuv420Conversion(c.width, c.height, 1).convert(bgra.data(), c.width * 4, whole.data, whole.linesizes);

    Yuv420Conversion conversion(c.width, c.height, c.bands);
    EXPECT_EQ(conversion.bands(), c.expectedBands);
    // Twice: the workers take a second picture as they took the first.
    for (int run = 0; run < 2; ++run) {
      conversion.convert(bgra.data(), c.width * 4, banded.data, banded.linesizes);
      EXPECT_EQ(banded.luma, whole.luma);
      EXPECT_EQ(banded.blue, whole.blue);
      EXPECT_EQ(banded.red, whole.red);
      std::fill(banded.luma.begin(), banded.luma.end(), 7);
      std::fill(banded.blue.begin(), banded.blue.end(), 7);
      std::fill(banded.red.begin(), banded.red.end(), 7);
    }
  }
}

TEST(Yuv420Conversion, ColoursTakeTheirLimitedRangeBt709Values) {
  struct Case {
    const char* name;
    std::uint32_t rgb;
    int y, cb, cr;
  };
  // Y = 16 + 219 E'y, Cb = 128 + 224 E'pb, Cr = 128 + 224 E'pr, rounded.
  const Case cases[] = {
      {"black", 0x000000, 16, 128, 128},  {"white", 0xffffff, 235, 128, 128}, {"grey", 0x808080, 126, 128, 128},
      {"red", 0xff0000, 63, 102, 240},    {"green", 0x00ff00, 173, 42, 26},   {"blue", 0x0000ff, 32, 240, 118},
      {"page", 0xf4f1ea, 223, 125, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int width = 64, height = 4;
    std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
      bgra[i] = c.rgb & 0xff;
      bgra[i + 1] = (c.rgb >> 8) & 0xff;
      bgra[i + 2] = (c.rgb >> 16) & 0xff;
      bgra[i + 3] = 0xff;
    }
    Planes out(width, height);
    Yuv420Conversion(width, height).convert(bgra.data(), width * 4, out.data, out.linesizes);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 3}}) {
      EXPECT_NEAR(out.y(x, y), c.y, 1);
      EXPECT_NEAR(out.cb(x, y), c.cb, 1);
      EXPECT_NEAR(out.cr(x, y), c.cr, 1);
    }
  }
}

// What other tools make of the same screen: libswscale's conversion with the
// same matrix. Luma agrees everywhere; chroma wherever the 2 x 2 pixels it
// stands for are alike (the filters differ only at edges).
TEST(Yuv420Conversion, AScreenConvertsAsLibswscaleConvertsIt) {
  constexpr int width = 1280, height = 720;
  const std::vector<std::uint8_t> bgra = screen_picture(width, height);
  Planes ours(width, height), theirs(width, height);
  Yuv420Conversion(width, height).convert(bgra.data(), width * 4, ours.data, ours.linesizes);
  Scaler scaler(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                               nullptr, nullptr, nullptr));
  ASSERT_TRUE(scaler);
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  const std::uint8_t* source[1] = {bgra.data()};
  const int strides[1] = {width * 4};
  sws_scale(scaler.get(), source, strides, 0, height, theirs.data, theirs.linesizes);

  const auto pixel = [&](int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, &bgra[(std::size_t(y) * width + x) * 4], 4);
    return value;
  };
  int flat = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ASSERT_LE(std::abs(ours.y(x, y) - theirs.y(x, y)), 1) << "luma at " << x << "," << y;
      // Alike around the block too: libswscale's chroma filter reaches a pixel further.
      const int bx = x & ~1, by = y & ~1;
      bool alike = true;
      for (int dy = -1; dy <= 2 && alike; ++dy)
        for (int dx = -1; dx <= 2 && alike; ++dx) {
          const int px = std::clamp(bx + dx, 0, width - 1), py = std::clamp(by + dy, 0, height - 1);
          alike = pixel(px, py) == pixel(bx, by);
        }
      if (!alike || x != bx || y != by) continue;
      ++flat;
      ASSERT_LE(std::abs(ours.cb(x, y) - theirs.cb(x, y)), 1) << "blue difference at " << x << "," << y;
      ASSERT_LE(std::abs(ours.cr(x, y) - theirs.cr(x, y)), 1) << "red difference at " << x << "," << y;
    }
  // A quarter of the 2 x 2 blocks at least.
  EXPECT_GT(flat, width * height / 16) << "the picture has too few plain areas to compare chroma";
}

}  // namespace
}  // namespace marvokel::daemon::libav
