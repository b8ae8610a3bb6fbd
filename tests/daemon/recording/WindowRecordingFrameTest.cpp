#include "daemon/recording/WindowRecordingFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "daemon/recording/ScreenCaptureFrame.h"
#include "support/MediaProbes.h"

namespace marvokel::daemon {
namespace {

using media::PixelBuffer;
using media::PixelBufferPool;
using media::PixelBufferRef;

// A frame whose pixel (x, y) is (x, y, 7, 255) in BGRA byte order.
PixelBufferRef numbered(int width, int height) {
  auto buffer = std::make_shared<PixelBuffer>(PixelBuffer::black(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = buffer->row(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
      p[3] = 255;
    }
  }
  return buffer;
}

using Pixel = test::Bgra;
constexpr Pixel kBlack{0, 0, 0, 255};

FrameInfo content(RectD rect, double scale = 1) { return {FrameInfo::Status::complete, rect, scale}; }

TEST(WindowRecordingFrame, MovesPartialContentToTheCentreOfABlackFrame) {
  WindowRecordingFrame frame;
  PixelBufferPool pool(10, 8);
  const auto image = numbered(10, 8);
  // Content 4x3 at the top-left corner; the spare 6 columns split 3/3, the
  // spare 5 rows 3 above and 2 below (bottom-origin rounding).
  const auto out = frame.centered(image, content({0, 0, 4, 3}), &pool);
  ASSERT_NE(out, image);
  ASSERT_EQ(out->width, 10);
  ASSERT_EQ(out->height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 3 && y < 6;
      const Pixel expected = inside ? Pixel{x - 3, y - 3, 7, 255} : kBlack;
      ASSERT_EQ(test::bgra_at(*out, x, y), expected) << x << "," << y;
    }
  }
  // The source frame is left as it was.
  EXPECT_EQ(test::bgra_at(*image, 0, 0), (Pixel{0, 0, 7, 255}));
}

TEST(WindowRecordingFrame, ScalesTheContentRectangleAndRoundsItsEdges) {
  WindowRecordingFrame frame;
  PixelBufferPool pool(12, 6);
  const auto image = numbered(12, 6);
  // In points at scale 2: x 2.25..4.75 -> pixels 4.5..9.5 -> rounded 5..10; y 0..1.5 -> 0..3.
  const auto out = frame.centered(image, content({2.25, 0, 2.5, 1.5}, 2), &pool);
  ASSERT_NE(out, image);
  // 5 columns wide: left spare floor(7 / 2) = 3; 3 rows high: bottom spare floor(3 / 2) = 1, so top row 2.
  EXPECT_EQ(test::bgra_at(*out, 3, 2), (Pixel{5, 0, 7, 255}));
  EXPECT_EQ(test::bgra_at(*out, 7, 4), (Pixel{9, 2, 7, 255}));
  EXPECT_EQ(test::bgra_at(*out, 2, 2), kBlack);
  EXPECT_EQ(test::bgra_at(*out, 8, 4), kBlack);
  EXPECT_EQ(test::bgra_at(*out, 3, 1), kBlack);
  EXPECT_EQ(test::bgra_at(*out, 3, 5), kBlack);
}

TEST(WindowRecordingFrame, ClipsContentThatReachesBeyondTheFrame) {
  WindowRecordingFrame frame;
  PixelBufferPool pool(10, 10);
  const auto image = numbered(10, 10);
  // Only 6..10 x 0..4 of the rectangle lies in the frame: moved to x 3, top 3.
  const auto out = frame.centered(image, content({6, -4, 8, 8}), &pool);
  ASSERT_NE(out, image);
  EXPECT_EQ(test::bgra_at(*out, 3, 3), (Pixel{6, 0, 7, 255}));
  EXPECT_EQ(test::bgra_at(*out, 6, 6), (Pixel{9, 3, 7, 255}));
  EXPECT_EQ(test::bgra_at(*out, 7, 6), kBlack);
}

TEST(WindowRecordingFrame, ReturnsTheGivenFrameWhenNothingCanOrNeedsToMove) {
  WindowRecordingFrame frame;
  PixelBufferPool pool(10, 8);
  const auto image = numbered(10, 8);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    FrameInfo info;
    PixelBufferPool* pool;
  };
  const Case cases[] = {
      {"content fills the frame", content({0, 0, 10, 8}), &pool},
      {"offset rounds to nothing", content({0.4, 0.3, 10, 8}), &pool},
      {"centred already (odd spare row below)", content({3, 3, 4, 3}), &pool},
      {"no pool", content({0, 0, 4, 3}), nullptr},
      {"zero scale", content({0, 0, 4, 3}, 0), &pool},
      {"scale not a number", content({0, 0, 4, 3}, nan), &pool},
      {"infinite edge", content({0, 0, inf, 3}), &pool},
      {"empty content", content({2, 2, 0, 0}), &pool},
      {"content outside the frame", content({20, 20, 4, 4}), &pool},
  };
  for (const auto& c : cases) EXPECT_EQ(frame.centered(image, c.info, c.pool), image) << c.name;
  EXPECT_EQ(frame.centered(nullptr, content({0, 0, 4, 3}), &pool), nullptr);
}

TEST(ScreenCaptureFrame, OnlyAPictureThatIsNotTheStopAnchorsTheTimeline) {
  const auto image = numbered(2, 2);
  const ScreenSample complete{image, media::MediaTime::make(1, 30), content({0, 0, 2, 2})};
  ScreenSample stopped = complete;
  stopped.info.status = FrameInfo::Status::stopped;
  ScreenSample idle = complete;
  idle.image = nullptr;
  idle.info.status = FrameInfo::Status::idle;

  EXPECT_FALSE(ScreenCaptureFrame::isStopped(complete));
  EXPECT_TRUE(ScreenCaptureFrame::isStopped(stopped));
  EXPECT_TRUE(ScreenCaptureFrame::canAnchorTimeline(complete));
  EXPECT_FALSE(ScreenCaptureFrame::canAnchorTimeline(stopped));
  EXPECT_FALSE(ScreenCaptureFrame::canAnchorTimeline(idle));
  const auto audio = media::makeAudioChunk({}, std::vector<std::uint8_t>(8), media::MediaTime::make(1, 30));
  EXPECT_FALSE(ScreenCaptureFrame::canAnchorTimeline(audio));
}

}  // namespace
}  // namespace marvokel::daemon
