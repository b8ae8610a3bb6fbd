#include "daemon/scroll/StripMetrics.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace marvokel::daemon::scroll {
namespace {

TEST(StripMetrics, ChannelSumLeavesAlphaOutAtEveryLength) {
  // Lengths around the 16- and 32-byte blocks of the vectorised loop.
  std::mt19937 random(7);
  for (const int pixels : {1, 3, 4, 5, 7, 8, 9, 13, 64, 801}) {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(pixels) * 4);
    std::vector<std::uint8_t> b(a.size());
    for (auto& v : a) v = static_cast<std::uint8_t>(random());
    for (auto& v : b) v = static_cast<std::uint8_t>(random());
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i % 4 != 3) expected += std::abs(a[i] - b[i]);
    }
    EXPECT_EQ(stripDifference(a, b), expected) << pixels << " pixels";
  }
  const std::vector<std::uint8_t> a = {10, 20, 30, 0, 255, 0, 0, 255};
  const std::vector<std::uint8_t> b = {13, 18, 30, 255, 0, 255, 0, 0};
  EXPECT_EQ(stripDifference(a, b), 3 + 2 + 0 + 255 + 255);
}

TEST(StripMetrics, CompareStripsScoresTheLastRowsPerPixel) {
  // a: 3 rows of 2 pixels, rows valued 0, 10, 20 in every channel; b: 2 rows of 13.
  std::vector<std::uint8_t> a(3 * 2 * 4);
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; i < 8; ++i) a[r * 8 + i] = static_cast<std::uint8_t>(r * 10);
  }
  std::vector<std::uint8_t> b(2 * 2 * 4, 13);
  const RgbaView va{a.data(), 2, 3, 8};
  const RgbaView vb{b.data(), 2, 2, 8};
  // Rows 1 and 2 of a against b: |10 - 13| and |20 - 13| in three channels.
  EXPECT_DOUBLE_EQ(compareStrips(va, vb), (2 * 3 * 3 + 2 * 3 * 7) / 4.0);
  EXPECT_TRUE(std::isinf(compareStrips(va, vb.rows(0, 0))));
  EXPECT_TRUE(std::isinf(compareStrips(vb, va)));                                  // a shorter than b
  EXPECT_TRUE(std::isinf(compareStrips(va, RgbaView{b.data(), 1, 2, 8})));        // other width
}

}  // namespace
}  // namespace marvokel::daemon::scroll
