#include "platform/DisplayRefresh.h"

#include <gtest/gtest.h>

namespace marvokel::platform {
namespace {

TEST(ModeRefreshRate, IsTheDotClockOverTheTotalsRounded) {
  struct Case {
    std::uint32_t dotClock, hTotal, vTotal;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {148'500'000, 2200, 1125, 60},  // 1080p60
      {148'500'000, 2640, 1125, 50},  // 1080p50
      {533'250'000, 2080, 1111, 231}, // a fast panel: 230.77 rounds up
      {25'175'000, 800, 525, 60},     // 59.94
      {0, 2200, 1125, std::nullopt},
      {148'500'000, 0, 1125, std::nullopt},
      {148'500'000, 2200, 0, std::nullopt},
      {1, 2200, 1125, std::nullopt},  // rounds to nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modeRefreshRate(c.dotClock, c.hTotal, c.vTotal), c.expected) << c.dotClock << "/" << c.hTotal;
  }
}

}  // namespace
}  // namespace marvokel::platform
