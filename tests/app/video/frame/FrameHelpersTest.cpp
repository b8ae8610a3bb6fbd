#include <chrono>

#include <gtest/gtest.h>

#include "app/video/frame/FrameConvert.h"
#include "app/video/frame/PreviewFrames.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

namespace marvokel {
namespace {

using namespace std::chrono_literals;

decoder::DecodedFrame frame_of(std::uint32_t w, std::uint32_t h, decoder::PixelBytes bytes) {
  return {std::make_shared<const decoder::PixelBytes>(std::move(bytes)), w, h};
}

TEST(BgraToRgba, SwapsRedAndBlueWhenTheSizesFit) {
  auto frame = frame_of(2, 1, {10, 20, 30, 255, 1, 2, 3, 4});
  QImage destination(2, 1, QImage::Format_RGBA8888_Premultiplied);
  ASSERT_TRUE(frame::bgra_to_rgba(frame, destination));
  const uchar* p = destination.constBits();
  EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{30, 20, 10, 255, 3, 2, 1, 4}));
  EXPECT_EQ(destination.pixelColor(0, 0), QColor(30, 20, 10));

  QImage wrong_size(1, 2, QImage::Format_RGBA8888_Premultiplied);
  EXPECT_FALSE(frame::bgra_to_rgba(frame, wrong_size));
  // The byte lengths must match too.
  EXPECT_FALSE(frame::bgra_to_rgba(frame_of(2, 1, {1, 2, 3, 4}), destination));
}

TEST(BgraToRgba, AnEmptyFrameFitsAOnePixelDestinationOnlyWithMatchingBytes) {
  QImage one(1, 1, QImage::Format_RGBA8888_Premultiplied);
  EXPECT_FALSE(frame::bgra_to_rgba(frame_of(0, 0, {}), one));
  EXPECT_TRUE(frame::bgra_to_rgba(frame_of(0, 0, {9, 8, 7, 6}), one));
  const uchar* p = one.constBits();
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{7, 8, 9, 6}));
}

TEST(ToPixmap, MakesAnRgbaPixmapOrNothing) {
  auto pixmap = frame::to_pixmap(frame_of(1, 1, {0, 0, 255, 255}));
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(pixmap->pixelColor(0, 0), QColor(Qt::red));
  EXPECT_FALSE(frame::to_pixmap(frame_of(2, 2, {0, 0, 255, 255})));
}

TEST(ScaledSize, RendersFullSizeUnlessTheMaximumIsSmaller) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    std::optional<preview::MaxSize> max;
    Size expected;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {preview::MaxSize{4000, 3000}, std::nullopt},
      {preview::MaxSize{960, 1080}, Size({960, 540})},   // half the width, full height
      {preview::MaxSize{1920, 270}, Size({480, 270})},
      {preview::MaxSize{0.1f, 0.1f}, Size({1, 1})},      // never below one pixel
      {preview::MaxSize{-5, -5}, Size({1, 1})},
      {preview::MaxSize{961, NAN}, Size({961, 541})},    // 540.56 rounds up; NaN height ratio takes the width's
  };
  for (const auto& c : cases) EXPECT_EQ(preview::scaled_size(1920, 1080, c.max), c.expected);
}

TEST(OpenFrameStream, DeliversTheFrameAtTheTimeWithNegativeTimesAtZero) {
  test::TempTree tree;
  ASSERT_TRUE(test::make_time_coded_movie(tree / "coded.mkv", 16, 16, 4, 3));
  auto recording = decoder::open_video(tree / "coded.mkv");
  ASSERT_TRUE(recording);
  for (auto [t, code] : {std::pair{-2.0, 0}, std::pair{1.3, 5}}) {
    auto receiver = preview::open_frame_stream(*recording, t);
    ASSERT_TRUE(receiver);
    auto reply = receiver->recv_until(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(reply && *reply) << t;
    EXPECT_EQ(test::time_code_of((*reply)->bytes().data()), code) << t;
  }
}

}  // namespace
}  // namespace marvokel
