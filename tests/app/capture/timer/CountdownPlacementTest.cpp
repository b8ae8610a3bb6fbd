// Where the countdown control goes, which visible frame bounds it, its
// colours and what the daemon's events mean for the countdown.
#include "app/capture/timer/CountdownPlacement.h"

#include <gtest/gtest.h>

#include "app/capture/timer/TimerCapture.h"

namespace marvokel::capture {
namespace {

daemon::CaptureRect area(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t ox = 0,
                         std::int32_t oy = 0, std::optional<std::uint32_t> display = 7) {
  return {x, y, w, h, 1.0, ox, oy, display};
}

TEST(CountdownPlacement, CentresAboveTheSelectionInsideTheVisibleFrame) {
  struct Case {
    const char* name;
    daemon::CaptureRect area;
    std::optional<IntRect> frame;
    CountdownPoint expected;
  };
  const std::vector<Case> cases = {
      {"centred above", area(100, 200, 400, 300), IntRect{0, 25, 1440, 875}, {230, 128}},
      {"near the frame's top", area(100, 35, 400, 300), IntRect{0, 25, 1440, 875}, {230, 45}},
      {"frame lower than the control", area(100, 35, 400, 10), IntRect{0, 25, 1440, 40}, {230, 25}},
      {"near the right edge", area(1400, 300, 40, 40), IntRect{0, 25, 1440, 875}, {1300, 228}},
      {"near the left edge", area(10, 300, 40, 40), IntRect{0, 25, 1440, 875}, {0, 228}},
      {"below the frame", area(100, 2000, 40, 40), IntRect{0, 25, 1440, 875}, {50, 848}},
      {"frame narrower than the control", area(200, 300, 40, 40), IntRect{50, 0, 100, 500}, {50, 228}},
      {"no frame: at least the origin", area(1930, 10, 20, 20, 1920, 0, std::nullopt), std::nullopt, {1920, 20}},
      {"no frame: above is kept", area(2500, 500, 20, 20, 1920, 0, std::nullopt), std::nullopt, {2440, 428}},
      // -69.5 rounds away from zero.
      {"half rounds away from zero", area(0, 300, 1, 1, -100, -100), std::nullopt, {-70, 228}},
      {"empty frame counts as none", area(1930, 10, 20, 20, 1920, 0), IntRect{0, 0, 0, 0}, {1920, 20}},
      {"saturates", area(INT32_MIN, INT32_MIN, 0, 0, INT32_MIN, INT32_MIN), std::nullopt, {INT32_MIN, INT32_MIN + 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countdown_position(c.area, c.frame), c.expected);
  }
}

TEST(CountdownPlacement, VisibleFrameComesOnlyFromTheMatchingDisplay) {
  const std::vector<DisplayFrames> displays = {
      {3, QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)},
      {7, QRectF(1440, 0, 1920, 1080), QRectF(1440.4, 0, 1919.6, 1040.5)},
      {7, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10)},
      {9, QRectF(3360, 0, 0, 1080), QRectF(3360, 0, 0, 1080)},
  };
  EXPECT_EQ(countdown_visible_frame(area(0, 0, 1, 1, 1440, 0, 7), displays), (IntRect{1440, 0, 1920, 1041}));
  EXPECT_EQ(countdown_visible_frame(area(0, 0, 1, 1, 0, 0, 3), displays), (IntRect{0, 25, 1440, 875}));
  // Only the first display with the id counts, and its origin must match.
  EXPECT_EQ(countdown_visible_frame(area(0, 0, 1, 1, 0, 0, 7), displays), std::nullopt);
  EXPECT_EQ(countdown_visible_frame(area(0, 0, 1, 1, 3360, 0, 9), displays), std::nullopt);
  EXPECT_EQ(countdown_visible_frame(area(0, 0, 1, 1, 0, 0, 4), displays), std::nullopt);
  EXPECT_EQ(countdown_visible_frame(area(0, 0, 1, 1, 0, 0, std::nullopt), displays), std::nullopt);
}

TEST(CountdownColors, HexTextRoundsHalfUpWithLowercaseDigitsAndClamps) {
  EXPECT_EQ(coordinator::color_hex({1.0f, 0.5f, 0.0f, 1.0f}), "#ff8000");
  EXPECT_EQ(coordinator::color_hex({1.5f, -0.2f, 0.2f, 0.0f}), "#ff0033");
  EXPECT_EQ(coordinator::color_hex({0.0f, 0.0f, 0.0f, 1.0f}), "#000000");
}

TEST(CountdownSignal, MapsTheControlsEventsAndTheDaemonExit) {
  EXPECT_EQ(countdown_signal("timer-control:completed"), true);
  EXPECT_EQ(countdown_signal("timer-control:cancel"), false);
  EXPECT_EQ(countdown_signal("system:exit"), false);
  EXPECT_EQ(countdown_signal("timer-control:shown"), std::nullopt);
  EXPECT_EQ(countdown_signal("scroll-capture:cancel"), std::nullopt);
}

}  // namespace
}  // namespace marvokel::capture
