#include "app/video/composition/Opaque.h"

#include <gtest/gtest.h>

#include <vector>

namespace marvokel::opaque {
namespace {

TEST(Opaque, SwapsRedAndBlueAndOptionallyForcesAlpha) {
  const std::vector<std::uint8_t> rgba{10, 20, 30, 40, 1, 2, 3, 0};
  std::vector<std::uint8_t> out(8, 0xEE);
  rgba_to_bgra_keep_alpha(rgba, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{30, 20, 10, 40, 3, 2, 1, 0}));
  rgba_to_bgra_opaque(rgba, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{30, 20, 10, 255, 3, 2, 1, 255}));
}

TEST(Opaque, ConvertsOnlyWhatBothBuffersHold) {
  const std::vector<std::uint8_t> rgba{10, 20, 30, 40, 1, 2, 3, 4, 9};
  std::vector<std::uint8_t> small(6, 0xEE);  // room for one pixel
  rgba_to_bgra(rgba, small, true);
  EXPECT_EQ(small, (std::vector<std::uint8_t>{30, 20, 10, 255, 0xEE, 0xEE}));
  std::vector<std::uint8_t> large(12, 0xEE);
  rgba_to_bgra(rgba, large, false);  // two whole source pixels
  EXPECT_EQ(large, (std::vector<std::uint8_t>{30, 20, 10, 40, 3, 2, 1, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
}

}  // namespace
}  // namespace marvokel::opaque
