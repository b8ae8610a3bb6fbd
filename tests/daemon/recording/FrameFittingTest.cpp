#include "daemon/recording/FrameFitting.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/MediaProbes.h"

namespace marvokel::daemon {
namespace {

// RGBA picture: left half red 200, right half blue 150, green = row number,
// alpha 10 (a frame must come out opaque).
struct Picture {
  int width, height;
  std::vector<std::uint8_t> pixels;
  Picture(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * 4];
        const bool left = x < w / 2;
        p[0] = left ? 200 : 0;
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = left ? 0 : 150;
        p[3] = 10;
      }
    }
  }
  RgbaView view() const { return {pixels.data(), width, height, width * 4}; }
};

using test::Bgra;
Bgra red(int g) { return {0, g, 200, 255}; }
Bgra blue(int g) { return {150, g, 0, 255}; }

TEST(FitIntoFrame, CopiesASameSizedPictureExactlyAsOpaqueBgra) {
  const Picture picture(8, 4);
  auto frame = media::PixelBuffer::black(8, 4);
  EXPECT_EQ(fitIntoFrame(picture.view(), frame, FrameFit::fill), (RectD{0, 0, 8, 4}));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(test::bgra_at(frame, x, y), x < 4 ? red(y) : blue(y)) << x << "," << y;
  }
}

TEST(FitIntoFrame, StretchesToFillTheFrame) {
  const Picture picture(8, 2);
  auto frame = media::PixelBuffer::black(16, 2);
  EXPECT_EQ(fitIntoFrame(picture.view(), frame, FrameFit::fill), (RectD{0, 0, 16, 2}));
  EXPECT_EQ(test::bgra_at(frame, 0, 0), red(0));
  EXPECT_EQ(test::bgra_at(frame, 6, 1), red(1));
  EXPECT_EQ(test::bgra_at(frame, 9, 0), blue(0));
  EXPECT_EQ(test::bgra_at(frame, 15, 1), blue(1));
}

TEST(FitIntoFrame, ShrinksALargerPictureKeepingItsAspectAtTheTopLeft) {
  const Picture picture(40, 20);
  auto frame = media::PixelBuffer::black(10, 10);
  EXPECT_EQ(fitIntoFrame(picture.view(), frame, FrameFit::shrinkToFit), (RectD{0, 0, 10, 5}));
  EXPECT_EQ(test::bgra_at(frame, 1, 0).r, 200);
  EXPECT_EQ(test::bgra_at(frame, 8, 4).b, 150);
  EXPECT_EQ(test::bgra_at(frame, 8, 4).a, 255);
  // Below the picture the frame is untouched.
  EXPECT_EQ(test::bgra_at(frame, 0, 5), (Bgra{0, 0, 0, 255}));
  EXPECT_EQ(test::bgra_at(frame, 9, 9), (Bgra{0, 0, 0, 255}));
}

TEST(FitIntoFrame, KeepsASmallerPictureAtItsOwnSize) {
  const Picture picture(4, 2);
  auto frame = media::PixelBuffer::black(10, 6);
  EXPECT_EQ(fitIntoFrame(picture.view(), frame, FrameFit::shrinkToFit), (RectD{0, 0, 4, 2}));
  EXPECT_EQ(test::bgra_at(frame, 1, 1), red(1));
  EXPECT_EQ(test::bgra_at(frame, 3, 0), blue(0));
  EXPECT_EQ(test::bgra_at(frame, 4, 0), (Bgra{0, 0, 0, 255}));
}

TEST(FitIntoFrame, AnswersAnEmptyRectangleForEmptyInput) {
  auto frame = media::PixelBuffer::black(4, 4);
  EXPECT_EQ(fitIntoFrame({}, frame, FrameFit::fill), RectD{});
  const Picture picture(4, 4);
  auto empty = media::PixelBuffer::black(0, 0);
  EXPECT_EQ(fitIntoFrame(picture.view(), empty, FrameFit::fill), RectD{});
}

}  // namespace
}  // namespace marvokel::daemon
