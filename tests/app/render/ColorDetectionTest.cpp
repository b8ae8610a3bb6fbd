#include "app/render/ColorDetection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace marvokel::color_detection {
namespace {

struct Image {
  std::uint32_t w, h;
  std::vector<std::uint8_t> px;
  Image(std::uint32_t w_, std::uint32_t h_, std::array<std::uint8_t, 4> fill) : w(w_), h(h_), px(std::size_t(w_) * h_ * 4) {
    for (std::size_t i = 0; i < px.size(); i += 4) std::copy(fill.begin(), fill.end(), px.begin() + i);
  }
  void rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t rw, std::uint32_t rh, std::array<std::uint8_t, 4> c) {
    for (std::uint32_t y = y0; y < y0 + rh; ++y) {
      for (std::uint32_t x = x0; x < x0 + rw; ++x) std::copy(c.begin(), c.end(), px.begin() + (std::size_t(y) * w + x) * 4);
    }
  }
  ImageView view(Alpha alpha = Alpha::Premultiplied) const { return {px, w, h, alpha}; }
};

TEST(DetectEdgeColor, RedBlockOnWhite) {
  Image img(400, 300, {255, 255, 255, 255});
  img.rect(50, 30, 200, 100, {255, 0, 0, 255});
  const auto insets = detect_edge_color(img.view());
  ASSERT_TRUE(insets);
  EXPECT_EQ(*insets, (EdgeInsets{.top = 20, .right = 140, .bottom = 160, .left = 40}));
}

TEST(DetectEdgeColor, LargeImagesAreScannedAtEverySecondPixel) {
  // A one-pixel-wide content line at an odd column of a 1200-pixel image is
  // passed over by the row scan (x = 0, 2, 4, ...) but found by the column scan.
  Image img(1200, 100, {0, 0, 0, 255});
  img.rect(601, 40, 1, 21, {255, 255, 255, 255});
  const auto insets = detect_edge_color(img.view());
  ASSERT_TRUE(insets);
  // Rows: every pixel sampled by the row scan is at an even x, so no row has
  // content; the column scan samples y = 40, 42, ... 60 of column 601.
  EXPECT_EQ(*insets, (EdgeInsets{.top = 0, .right = 588, .bottom = 0, .left = 591}));
}

TEST(DetectEdgeColor, NothingToReport) {
  EXPECT_FALSE(detect_edge_color(Image(50, 40, {10, 200, 30, 255}).view()));
  Image transparent_border(50, 40, {0, 0, 0, 0});
  transparent_border.rect(1, 1, 48, 38, {255, 0, 0, 255});
  EXPECT_FALSE(detect_edge_color(transparent_border.view()));
  EXPECT_FALSE(detect_edge_color(ImageView{{}, 0, 0, Alpha::Straight}));
  // Content reaching within 10 pixels of every side.
  Image near(100, 100, {255, 255, 255, 255});
  near.rect(5, 5, 90, 90, {0, 0, 255, 255});
  EXPECT_FALSE(detect_edge_color(near.view()));
}

TEST(DetectEdgeColor, SmallDifferencesAndFaintPixelsAreNotContent) {
  Image img(100, 100, {100, 100, 100, 255});
  img.rect(40, 40, 10, 10, {130, 70, 130, 255});  // within 30 on every channel
  img.rect(60, 60, 10, 10, {0, 0, 0, 127});       // alpha below 128
  EXPECT_FALSE(detect_edge_color(img.view(Alpha::Straight)));
}

TEST(MostFrequentColor, TiesGoToTheFirstSeenInBorderOrder) {
  // Top row green, bottom row blue, same count: green was met first.
  Image img(20, 2, {0, 255, 0, 255});
  img.rect(0, 1, 20, 1, {0, 0, 255, 255});
  ColorHistogram h;
  count_strip_colors(img.view(), 0, 0, 20, 1, h);
  count_strip_colors(img.view(), 0, 1, 20, 1, h);
  EXPECT_EQ(most_frequent_color(h), "#00ff00");
  count_strip_colors(img.view(), 0, 1, 1, 1, h);
  EXPECT_EQ(most_frequent_color(h), "#0000ff");
  EXPECT_FALSE(most_frequent_color(ColorHistogram{}));
}

TEST(CountStripColors, SkipsTransparentAndOutsidePixels) {
  Image img(4, 1, {9, 8, 7, 255});
  img.rect(0, 0, 1, 1, {1, 2, 3, 0});
  ColorHistogram h;
  count_strip_colors(img.view(), -3, 0, 20, 1, h);
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_EQ(h.entries.begin()->second.count, 3u);
}

TEST(PixelRgba, StraightAndPremultipliedReadAlike) {
  // (200, 100, 50) at alpha 128, stored both ways.
  const std::uint32_t a = 128;
  const std::vector<std::uint8_t> straight = {200, 100, 50, 128};
  const std::vector<std::uint8_t> premul = {std::uint8_t((200 * a + 127) / 255), std::uint8_t((100 * a + 127) / 255),
                                            std::uint8_t((50 * a + 127) / 255), 128};
  const auto s = pixel_rgba({straight, 1, 1, Alpha::Straight}, 0, 0);
  const auto p = pixel_rgba({premul, 1, 1, Alpha::Premultiplied}, 0, 0);
  ASSERT_TRUE(s && p);
  EXPECT_EQ(*s, *p);
  EXPECT_NEAR((*s)[0], 200, 2);
  const std::vector<std::uint8_t> clear = {9, 9, 9, 0};
  EXPECT_EQ(pixel_rgba({clear, 1, 1, Alpha::Straight}, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(pixel_rgba({clear, 1, 1, Alpha::Straight}, 1, 0));
  EXPECT_FALSE(pixel_rgba({clear, 1, 1, Alpha::Straight}, 0, -1));
}

}  // namespace
}  // namespace marvokel::color_detection
