#include "daemon/recording/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "daemon/recording/RecordingDesktop.h"

namespace marvokel::daemon {
namespace {

constexpr const char* kDisplayGone = "The selected display is no longer available";
constexpr const char* kAreaOutside = "The selected recording area is no longer within its display";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DisplayCase {
  const char* name;
  std::vector<std::uint32_t> available;
  std::optional<std::uint32_t> window;
  std::optional<std::uint32_t> requested;
  std::uint32_t main;
  std::expected<std::uint32_t, std::string> expected;
};

TEST(RecordingDisplayID, ChoosesWindowThenRequestThenMainThenFirst) {
  const std::vector<DisplayCase> cases = {
      {"window display wins over the request", {1, 5, 7}, 5, 7, 1, 5},
      {"window display gone, valid request ignored", {1, 7}, 5, 7, 1, std::unexpected(kDisplayGone)},
      {"requested display", {1, 7}, std::nullopt, 7, 1, 7},
      {"requested display gone", {1, 7}, std::nullopt, 9, 1, std::unexpected(kDisplayGone)},
      {"main display", {3, 1}, std::nullopt, std::nullopt, 1, 1},
      {"main display missing: first listed", {3, 4}, std::nullopt, std::nullopt, 1, 3},
      {"nothing listed", {}, std::nullopt, std::nullopt, 1, std::unexpected("No display found")},
      {"nothing listed but a request", {}, std::nullopt, 2, 1, std::unexpected(kDisplayGone)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recordingDisplayID(c.available, c.window, c.requested, c.main), c.expected) << c.name;
  }
}

TEST(RecordingSourceRect, AcceptsAreasWithinTheDisplayOnly) {
  const RectD display{100, 50, 1000, 800};
  struct Case {
    const char* name;
    RectD selection;
    RectD display;
    std::expected<RectD, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"inside", {150, 60, 200, 100}, display, RectD{50, 10, 200, 100}},
      {"exactly the display", display, display, RectD{0, 0, 1000, 800}},
      {"right edge one point beyond", {150, 60, 951, 100}, display, std::unexpected(kAreaOutside)},
      {"above the display", {150, 49, 10, 10}, display, std::unexpected(kAreaOutside)},
      {"zero width", {150, 60, 0, 100}, display, std::unexpected(kAreaOutside)},
      {"negative height", {150, 60, 10, -1}, display, std::unexpected(kAreaOutside)},
      {"empty display", {0, 0, 0, 0}, {0, 0, 0, 0}, std::unexpected(kAreaOutside)},
      {"not a number", {kNaN, 60, 10, 10}, display, std::unexpected(kAreaOutside)},
      {"infinite display", {150, 60, 10, 10}, {0, 0, kInf, kInf}, std::unexpected(kAreaOutside)},
  };
  for (const auto& c : cases) EXPECT_EQ(recordingSourceRect(c.selection, c.display), c.expected) << c.name;
}

TEST(DisplayFlip, TurnsBottomLeftFramesIntoTopLeftRectangles) {
  // Primary 1920x1080; a 1280x1024 screen above it sits at bottom-left y 1080.
  EXPECT_EQ(topLeftDisplayRect({0, 0, 1920, 1080}, 1080.0), (RectD{0, 0, 1920, 1080}));
  EXPECT_EQ(topLeftDisplayRect({1920, 1080, 1280, 1024}, 1080.0), (RectD{1920, -1024, 1280, 1024}));
  EXPECT_EQ(topLeftDisplayRect({-800, -600, 800, 600}, 1080.0), (RectD{-800, 1080, 800, 600}));
  // Without a screen list the frame's own height is used.
  EXPECT_EQ(topLeftDisplayRect({10, 20, 300, 200}, std::nullopt), (RectD{10, -20, 300, 200}));
  // Top-left rectangles made into screen frames come back unchanged.
  for (const RectD r : {RectD{0, 0, 1920, 1080}, RectD{1920, 200, 1280, 1024}, RectD{-640, -480, 640, 480}}) {
    EXPECT_EQ(topLeftDisplayRect(bottomLeftScreenFrame(r, 1080), 1080.0), r);
  }
}

TEST(DisplayFlip, DisplayRectUsesTheFirstScreensHeight) {
  const std::vector<RecordingScreen> screens = {{1, {0, 0, 1920, 1080}, 1, 60}, {2, {1920, 0, 1280, 1024}, 1, 75}};
  EXPECT_EQ(displayRect(screens[1], screens), (RectD{1920, 56, 1280, 1024}));
  EXPECT_EQ(screenForDisplay(screens, 2), &screens[1]);
  EXPECT_EQ(screenForDisplay(screens, 3), nullptr);
}

TEST(DisplayContainingWindow, TakesTheFirstDisplayHoldingTheMidpoint) {
  const std::vector<ShareableDisplay> displays = {{1, {0, 0, 1920, 1080}}, {2, {1920, 0, 1280, 1024}}};
  EXPECT_EQ(displayContainingWindow(displays, {1800, 100, 200, 100}), 1u);  // midpoint 1900
  EXPECT_EQ(displayContainingWindow(displays, {1820, 100, 200, 100}), 2u);  // midpoint 1920: right edge belongs to 2
  EXPECT_EQ(displayContainingWindow(displays, {100, 1100, 200, 100}), std::nullopt);
}

TEST(FitRect, CentresTheLargestAspectCopy) {
  struct Case {
    SizeD source, target;
    RectD expected;
  };
  const std::vector<Case> cases = {
      {{200, 100}, {100, 100}, {0, 25, 100, 50}},
      {{100, 200}, {100, 100}, {25, 0, 50, 100}},
      {{50, 50}, {200, 100}, {50, 0, 100, 100}},
      {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
      {{0, 100}, {100, 100}, {}},
      {{100, 100}, {100, -1}, {}},
      {{kNaN, 100}, {100, 100}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitRect(c.source, c.target), c.expected) << c.source.width << "x" << c.source.height;
  }
}

TEST(EffectiveFrameRate, ClampsToTheRangeAndTheDisplay) {
  struct Case {
    int configured;
    std::optional<int> maximum;
    int expected;
  };
  const std::vector<Case> cases = {
      {0, 120, 1}, {240, 60, 60}, {500, std::nullopt, 240}, {30, 0, 1}, {30, -5, 1}, {60, 60, 60}, {-3, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(effectiveFrameRate(c.configured, c.maximum), c.expected)
        << c.configured << " max " << c.maximum.value_or(-1);
  }
}

TEST(VideoPixelSize, TruncatesThenRoundsDownToEven) {
  struct Case {
    SizeD points;
    std::optional<double> scale;
    VideoSize expected;
  };
  const std::vector<Case> cases = {
      {{1511, 983}, 2.0, {3022, 1966}},
      {{101, 101}, 1.5, {150, 150}},
      {{1920, 1080}, 2.0, {3840, 2160}},
      {{1001, 777}, 1.0, {1000, 776}},
      {{640, 480}, std::nullopt, {1280, 960}},  // no screen: scale 2
      {{0.9, 3}, 1.0, {0, 2}},
      {{kNaN, 10}, 1.0, {0, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(videoPixelSize(c.points, c.scale), c.expected) << c.points.width << "x" << c.points.height;
  }
}

}  // namespace
}  // namespace marvokel::daemon
