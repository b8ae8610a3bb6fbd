#include <gtest/gtest.h>

#include "platform/Displays.h"

namespace marvokel::platform {
namespace {

// Two monitors side by side, 1920x1080 each, on a 3840x1080 root.
constexpr Rect kLeft{0, 0, 1920, 1080};
constexpr Rect kRight{1920, 0, 1920, 1080};

TEST(WorkAreaTest, StrutsShrinkOnlyTheMonitorsTheyReach) {
  Strut topBarLeftOnly{};
  topBarLeftOnly.top = 30, topBarLeftOnly.topStartX = 0, topBarLeftOnly.topEndX = 1919;
  Strut dockRightEdge{};
  dockRightEdge.right = 64, dockRightEdge.rightStartY = 100, dockRightEdge.rightEndY = 899;
  Strut bottomAcrossBoth{};
  bottomAcrossBoth.bottom = 40, bottomAcrossBoth.bottomStartX = 0, bottomAcrossBoth.bottomEndX = 3839;
  Strut leftPanel{};
  leftPanel.left = 48, leftPanel.leftStartY = 0, leftPanel.leftEndY = 1079;

  struct Case {
    const char* name;
    Rect monitor;
    std::vector<Strut> struts;
    Rect expected;
  };
  const Case cases[] = {
      {"no struts", kLeft, {}, kLeft},
      {"top bar on its own monitor", kLeft, {topBarLeftOnly}, {0, 30, 1920, 1050}},
      {"top bar of the other monitor", kRight, {topBarLeftOnly}, kRight},
      // A right strut counts from the root's right edge, so it lands on the right monitor only.
      {"right dock, left monitor", kLeft, {dockRightEdge}, kLeft},
      {"right dock, right monitor", kRight, {dockRightEdge}, {1920, 0, 1856, 1080}},
      {"bottom panel across both", kRight, {bottomAcrossBoth}, {1920, 0, 1920, 1040}},
      {"several at once", kLeft, {topBarLeftOnly, bottomAcrossBoth, leftPanel}, {48, 30, 1872, 1010}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workAreaOf(c.monitor, 3840, 1080, c.struts), c.expected) << c.name;
  }
}

TEST(WorkAreaTest, AStrutThatWouldLeaveNothingIsIgnored) {
  Strut huge{};
  huge.left = 5000, huge.leftStartY = 0, huge.leftEndY = 1079;
  EXPECT_EQ(workAreaOf(kLeft, 3840, 1080, std::vector<Strut>{huge}), kLeft);
}

}  // namespace
}  // namespace marvokel::platform
