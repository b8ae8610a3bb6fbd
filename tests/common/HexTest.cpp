#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "common/encoding/Hex.h"

namespace marvokel::encoding {
namespace {

TEST(Hex, TwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(hex_lower({}), "");
  const std::array<std::uint8_t, 6> bytes{0x00, 0x0f, 0x10, 0xab, 0xf0, 0xff};
  EXPECT_EQ(hex_lower(bytes), "000f10abf0ff");
}

}  // namespace
}  // namespace marvokel::encoding
