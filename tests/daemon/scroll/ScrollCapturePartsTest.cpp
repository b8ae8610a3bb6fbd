// The pure pieces of scroll capture: step geometry, wheel clicks, fingerprints
// and duplicate frames, control placement.
#include <gtest/gtest.h>

#include <numeric>

#include "daemon/scroll/FrameFingerprint.h"
#include "daemon/scroll/ScrollCaptureControls.h"
#include "daemon/scroll/ScrollSpeed.h"
#include "daemon/scroll/ScrollStitch.h"
#include "support/ScrollPageFixture.h"

namespace marvokel::daemon {
namespace {

TEST(ScrollStepGeometry, FramesScrollSeventyPercentInEvenSteps) {
  struct Case {
    double height;
    ScrollSpeed speed;
    ScrollStepGeometry expected;
  };
  const Case cases[] = {
      {600, ScrollSpeed::medium, {420, 6, -70, 0}},
      {100, ScrollSpeed::fast, {70, 3, -23, -1}},
      {1000, ScrollSpeed::slow, {700, 10, -70, 0}},
      {2, ScrollSpeed::medium, {1, 1, -1, 0}},
      {1, ScrollSpeed::fast, {1, 1, -1, 0}},
      {10.9, ScrollSpeed::medium, {7, 6, -1, -1}},
  };
  for (const auto& c : cases) {
    const auto g = scrollStepGeometry(c.height, c.speed);
    EXPECT_EQ(g.stepPoints, c.expected.stepPoints) << c.height;
    EXPECT_EQ(g.stepsPerFrame, c.expected.stepsPerFrame) << c.height;
    EXPECT_EQ(g.deltaPerStep, c.expected.deltaPerStep) << c.height;
    EXPECT_EQ(g.remainder, c.expected.remainder) << c.height;
    EXPECT_EQ(g.deltaPerStep * g.stepsPerFrame + g.remainder, -g.stepPoints) << c.height;
  }
}

TEST(ScrollStepGeometry, SpeedsParseExactly) {
  EXPECT_EQ(scrollSpeedFromText("slow"), ScrollSpeed::slow);
  EXPECT_EQ(scrollSpeedFromText("fast"), ScrollSpeed::fast);
  EXPECT_EQ(scrollSpeedFromText("medium"), ScrollSpeed::medium);
  EXPECT_EQ(scrollSpeedFromText("Fast"), std::nullopt);
  EXPECT_EQ(scrollSpeedFromText("turbo"), std::nullopt);
}

TEST(WheelClicks, EachFramePostsItsClicksSpreadOverTheSteps) {
  struct Case {
    int stepPoints, steps;
    std::vector<int> clicks;
  };
  const Case cases[] = {
      {420, 6, {1, 1, 1, 1, 1, 2}},  // 7 clicks of 60 points
      {210, 6, {0, 1, 1, 0, 1, 1}},  // round(3.5) = 4
      {70, 3, {0, 0, 1}},            // at least one click a frame
      {1, 1, {1}},
      {700, 10, {1, 1, 1, 1, 2, 1, 1, 1, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<int> clicks;
    for (int step = 1; step <= c.steps; ++step) clicks.push_back(wheelClicksForStep(c.stepPoints, c.steps, step));
    EXPECT_EQ(clicks, c.clicks) << c.stepPoints;
    EXPECT_EQ(std::accumulate(clicks.begin(), clicks.end(), 0), wheelClicksPerFrame(c.stepPoints)) << c.stepPoints;
  }
  EXPECT_EQ(wheelClicksForStep(420, 6, 0), 0);
  EXPECT_EQ(wheelClicksForStep(420, 6, 7), 0);
}

TEST(WheelClicks, AMeasuredClickPlansAboutSeventyPercentOfTheFrame) {
  struct Case {
    int frameRows;
    double rowsPerClick;
    int clicks;
  };
  const Case cases[] = {
      {574, 95.0, 4},    // a terminal scrolling five lines of 19 rows a click
      {300, 40.0, 5},    // 210 rows wanted
      {300, 400.0, 1},   // a click beyond the frame still scrolls once
      {300, 0.0, 1},     // nothing measured yet
      {300, -3.0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(wheelClicksForRows(c.frameRows, c.rowsPerClick), c.clicks) << c.rowsPerClick;
}

TEST(ExpectedOverlap, IsTheFrameLessOneStepInPixels) {
  EXPECT_EQ(expectedOverlapRows(600, 600, 420), 180);
  EXPECT_EQ(expectedOverlapRows(1200, 600, 420), 360);  // two pixels a point
  EXPECT_EQ(expectedOverlapRows(100, 600, 0), 99);      // at least one row
  EXPECT_EQ(expectedOverlapRows(100, 10, 420), 0);      // at most the frame
}

TEST(FrameFingerprint, DuplicatesNeedEqualBytesNotJustEqualFingerprints) {
  const auto page = test::makeScrollPage(400, 0, 600, 0, 5);
  const QImage frame = page.frame(0, 300);
  const std::int64_t hash = scroll::frameFingerprint(frame);
  EXPECT_NE(hash, 0);
  EXPECT_EQ(scroll::frameFingerprint(frame.copy()), hash);
  EXPECT_NE(scroll::frameFingerprint(page.frame(40, 300)), hash);

  // One pixel off the sampled grid: same fingerprint, still a new frame.
  QImage touched = frame.copy();
  touched.setPixelColor(1, 1, QColor(1, 2, 3));
  const std::int64_t touchedHash = scroll::frameFingerprint(touched);
  ASSERT_EQ(touchedHash, hash);
  EXPECT_FALSE(scroll::isDuplicateFrame(frame, hash, touched, touchedHash));

  EXPECT_TRUE(scroll::isDuplicateFrame(frame, hash, frame, hash));
  EXPECT_TRUE(scroll::isDuplicateFrame(frame, hash, frame.copy(), hash));
  EXPECT_FALSE(scroll::isDuplicateFrame(std::nullopt, std::nullopt, frame, hash));
  EXPECT_FALSE(scroll::isDuplicateFrame(frame, std::nullopt, frame, hash));
  // A different size never repeats, whatever the fingerprints say.
  EXPECT_FALSE(scroll::isDuplicateFrame(frame, hash, frame.copy(0, 0, 400, 299), hash));
}

TEST(ScrollCaptureControls, PanelSitsUnderTheAreaOrAboveItNearTheScreenBottom) {
  const QRectF screen(0, 0, 1920, 1080);
  // Room below: 12 points under the area, centred on it even when the area is narrow.
  EXPECT_EQ(ScrollCaptureControls::panelFrame(QRectF(500, 100, 100, 400), screen), QRect(410, 512, 280, 52));
  // The panel would reach below the screen: 12 points above the area.
  EXPECT_EQ(ScrollCaptureControls::panelFrame(QRectF(500, 100, 600, 920), screen), QRect(660, 36, 280, 52));
  // Exactly fitting stays below.
  EXPECT_EQ(ScrollCaptureControls::panelFrame(QRectF(0, 0, 280, 1016), screen).top(), 1028);
}

TEST(ScrollCaptureControls, BoundaryLiesJustOutsideTheArea) {
  const auto frames = ScrollCaptureControls::boundaryFrames(QRectF(100, 50, 300, 200));
  EXPECT_EQ(frames, (std::vector<QRect>{QRect(98, 48, 304, 2), QRect(98, 250, 304, 2), QRect(98, 50, 2, 200),
                                        QRect(400, 50, 2, 200)}));
}

}  // namespace
}  // namespace marvokel::daemon
