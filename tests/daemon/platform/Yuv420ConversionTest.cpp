#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
};

// The whole picture in one libswscale call, set up as the bands are.
void convertWhole(const std::vector<std::uint8_t>& bgra, int width, int height, Planes& out) {
  Scaler scaler(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                               nullptr, nullptr, nullptr));
  ASSERT_TRUE(scaler);
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  const std::uint8_t* source[1] = {bgra.data()};
  const int strides[1] = {width * 4};
  sws_scale(scaler.get(), source, strides, 0, height, out.data, out.linesizes);
}

TEST(Yuv420Conversion, BandsGiveThePlanesOfOneWholeConversion) {
  struct Case {
    int width, height, bands, expectedBands;
  };
  // Noise: every row differs from its neighbours in every channel, so a band
  // whose chroma filter saw the wrong rows at its edge shows.
  for (const Case c : {Case{1920, 1080, 4, 4}, Case{320, 200, 3, 3}, Case{96, 130, 8, 2}, Case{2, 2, 4, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::mt19937 random(static_cast<unsigned>(c.width * 7 + c.height));
    std::vector<std::uint8_t> bgra(std::size_t(c.width) * c.height * 4);
    for (auto& byte : bgra) byte = static_cast<std::uint8_t>(random());
    Planes whole(c.width, c.height), banded(c.width, c.height);
    convertWhole(bgra, c.width, c.height, whole);

    Yuv420Conversion conversion(c.width, c.height, c.bands);
    ASSERT_TRUE(conversion.ready());
    EXPECT_EQ(conversion.bands(), c.expectedBands);
    // Twice: the workers take a second picture as they took the first.
    for (int run = 0; run < 2; ++run) {
      conversion.convert(bgra.data(), c.width * 4, banded.data, banded.linesizes);
      for (int y = 0; y < c.height; ++y) {
        ASSERT_EQ(0, std::memcmp(&banded.luma[std::size_t(y) * banded.linesizes[0]],
                                 &whole.luma[std::size_t(y) * whole.linesizes[0]], std::size_t(c.width)))
            << "luma row " << y;
      }
      for (int y = 0; y < c.height / 2; ++y) {
        ASSERT_EQ(0, std::memcmp(&banded.blue[std::size_t(y) * banded.linesizes[1]],
                                 &whole.blue[std::size_t(y) * whole.linesizes[1]], std::size_t(c.width / 2)))
            << "blue row " << y;
        ASSERT_EQ(0, std::memcmp(&banded.red[std::size_t(y) * banded.linesizes[2]],
                                 &whole.red[std::size_t(y) * whole.linesizes[2]], std::size_t(c.width / 2)))
            << "red row " << y;
      }
      std::fill(banded.luma.begin(), banded.luma.end(), 7);
      std::fill(banded.blue.begin(), banded.blue.end(), 7);
      std::fill(banded.red.begin(), banded.red.end(), 7);
    }
  }
}

}  // namespace
}  // namespace marvokel::daemon::libav
