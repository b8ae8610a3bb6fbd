#include "daemon/scroll/ScrollFrameComposer.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "daemon/scroll/ScrollTestImages.h"

namespace marvokel::daemon::scroll {
namespace {

using test::PollCounter;
using test::rgbaImage;

// A frame whose pixels name it: red = frame number, green and blue = row.
QImage numberedFrame(int frame, int width, int height) {
  QImage image = rgbaImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) test::setRgb(image, x, y, frame, y & 255, y >> 8);
  }
  return image;
}

QImage filledFrame(QColor colour, int width, int height) {
  QImage image = rgbaImage(width, height);
  image.fill(colour);
  return image;
}

struct Source {
  int frame = 0;
  int row = 0;
};

Source sourceOf(const QImage& image, int y) {
  const std::uint8_t* p = image.constScanLine(y);
  return {p[0], p[1] | (p[2] << 8)};
}

const std::vector<ScrollFrameAlignment> kThreeFrameAlignments = {{300, 50}, {300, 50}};

TEST(ComposeFrames, StacksKeptRowsAtFullResolution) {
  std::vector<QImage> frames = {numberedFrame(0, 8, 1000), numberedFrame(1, 8, 1000), numberedFrame(2, 8, 1000)};
  const auto composition = composeFrames(frames, kThreeFrameAlignments, std::nullopt, {});
  ASSERT_TRUE(composition);
  // Kept rows: 950, 650 and 700.
  EXPECT_EQ(composition->width, 8);
  EXPECT_EQ(composition->height, 2300);
  ASSERT_EQ(composition->image.size(), QSize(8, 2300));
  struct Band {
    int firstRow, rows, frame, sourceRow;
  };
  for (const Band band : {Band{0, 950, 0, 0}, Band{950, 650, 1, 300}, Band{1600, 700, 2, 300}}) {
    for (int r = 0; r < band.rows; ++r) {
      const Source s = sourceOf(composition->image, band.firstRow + r);
      ASSERT_EQ(s.frame, band.frame) << "row " << band.firstRow + r;
      ASSERT_EQ(s.row, band.sourceRow + r) << "row " << band.firstRow + r;
    }
  }
  for (const QImage& frame : frames) EXPECT_TRUE(frame.isNull()) << "drawn frames are released";
}

TEST(ComposeFrames, MaximumWidthScalesAndRoundsBandEdgesHalfAwayFromZero) {
  std::vector<QImage> frames = {filledFrame(QColor(200, 0, 0), 400, 1000), filledFrame(QColor(0, 200, 0), 400, 1000),
                                filledFrame(QColor(0, 0, 200), 400, 1000)};
  const auto composition = composeFrames(frames, kThreeFrameAlignments, 100, {});
  ASSERT_TRUE(composition);
  EXPECT_EQ(composition->width, 400);
  EXPECT_EQ(composition->height, 2300);
  // 100 / 400 x 2300 rows = 575; the band edges sit 1350 x 0.25 = 337.5 (so 338)
  // and 700 x 0.25 = 175 rows above the bottom.
  ASSERT_EQ(composition->image.size(), QSize(100, 575));
  const auto colourAt = [&](int y) { return composition->image.pixelColor(50, y).rgb(); };
  EXPECT_EQ(colourAt(0), qRgb(200, 0, 0));
  EXPECT_EQ(colourAt(236), qRgb(200, 0, 0));
  EXPECT_EQ(colourAt(237), qRgb(0, 200, 0));
  EXPECT_EQ(colourAt(399), qRgb(0, 200, 0));
  EXPECT_EQ(colourAt(400), qRgb(0, 0, 200));
  EXPECT_EQ(colourAt(574), qRgb(0, 0, 200));
}

TEST(ComposeFrames, SingleFrame) {
  const QImage frame = numberedFrame(0, 400, 300);
  {
    std::vector<QImage> frames = {frame};
    const auto composition = composeFrames(frames, {}, std::nullopt, {});
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->image.cacheKey(), frame.cacheKey()) << "the frame itself, not a copy";
    EXPECT_EQ(composition->height, 300);
    EXPECT_TRUE(frames.front().isNull());
  }
  {
    std::vector<QImage> frames = {frame};
    const auto composition = composeFrames(frames, {}, 400, {});
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->image.cacheKey(), frame.cacheKey());
  }
  {
    std::vector<QImage> frames = {frame};
    const auto composition = composeFrames(frames, {}, 100, {});
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->image.size(), QSize(100, 75));
    EXPECT_EQ(composition->width, 400);
    EXPECT_EQ(composition->height, 300);
  }
}

TEST(ComposeFrames, FramesInAnotherPixelFormatKeepTheirColours) {
  QImage first(4, 100, QImage::Format_ARGB32);
  first.fill(QColor(10, 120, 230));
  QImage second(4, 100, QImage::Format_RGB32);
  second.fill(QColor(250, 60, 5));
  std::vector<QImage> frames = {first, second};
  const std::vector<ScrollFrameAlignment> alignments = {{40, 0}};
  const auto composition = composeFrames(frames, alignments, std::nullopt, {});
  ASSERT_TRUE(composition);
  ASSERT_EQ(composition->image.height(), 160);
  EXPECT_EQ(composition->image.pixelColor(2, 99).rgb(), qRgb(10, 120, 230));
  EXPECT_EQ(composition->image.pixelColor(2, 100).rgb(), qRgb(250, 60, 5));
}

TEST(ComposeFrames, RefusesWhatCannotBeStitched) {
  struct Case {
    std::string name;
    std::vector<QImage> frames;
    std::vector<ScrollFrameAlignment> alignments;
    std::optional<int> maximumWidth;
  };
  const QImage f = numberedFrame(0, 8, 100);
  const std::vector<Case> cases = {
      {"no frames", {}, {}, std::nullopt},
      {"first frame missing", {QImage(), f}, {{10, 0}}, std::nullopt},
      {"a later frame missing", {f, f, QImage()}, {{10, 0}, {10, 0}}, std::nullopt},
      {"one alignment too many", {f, f}, {{10, 0}, {10, 0}}, std::nullopt},
      {"one alignment too few", {f, f, f}, {{10, 0}}, std::nullopt},
      {"last band under one row", {f, f}, {{100, 0}}, std::nullopt},
      {"middle band under one row", {f, f, f}, {{60, 0}, {10, 40}}, std::nullopt},
      {"first band under one row", {f, f}, {{10, 100}}, std::nullopt},
      {"negative overlap", {f, f}, {{-1, 0}}, std::nullopt},
      {"negative footer", {f, f}, {{10, -1}}, std::nullopt},
      {"maximum width 0", {f, f}, {{10, 0}}, 0},
  };
  for (Case c : cases) {
    EXPECT_FALSE(composeFrames(c.frames, c.alignments, c.maximumWidth, {})) << c.name;
  }
  // The same shapes one row short of failing.
  std::vector<QImage> frames = {f, f, f};
  const std::vector<ScrollFrameAlignment> alignments = {{59, 0}, {10, 40}};
  const auto composition = composeFrames(frames, alignments, std::nullopt, {});
  ASSERT_TRUE(composition);
  EXPECT_EQ(composition->height, 100 + 1 + 90);
}

TEST(ComposeFrames, CancellationAtAnyPollGivesNothing) {
  const auto threeFrames = [] {
    return std::vector<QImage>{numberedFrame(0, 8, 1000), numberedFrame(1, 8, 1000), numberedFrame(2, 8, 1000)};
  };
  for (const std::optional<int> maximumWidth : {std::optional<int>{}, std::optional<int>{4}}) {
    PollCounter counting;
    auto frames = threeFrames();
    ASSERT_TRUE(composeFrames(frames, kThreeFrameAlignments, maximumWidth, counting.test()));
    for (long after = 0; after < counting.calls; ++after) {
      PollCounter cancelling{.cancelAfter = after};
      frames = threeFrames();
      EXPECT_FALSE(composeFrames(frames, kThreeFrameAlignments, maximumWidth, cancelling.test())) << after;
    }
  }
}

}  // namespace
}  // namespace marvokel::daemon::scroll
