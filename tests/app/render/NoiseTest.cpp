#include "app/render/Noise.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "CanvasTestSupport.h"

namespace marvokel::gradient {
namespace {

using canvas::ColorF;
using canvas::RasterCanvas;
using canvas::test::make_canvas;

RasterCanvas filled(int w, int h, ColorF color) {
  RasterCanvas canvas = make_canvas(std::uint32_t(w), std::uint32_t(h));
  canvas.fill_path(canvas::test::rect_path(0, 0, w, h), color);
  return canvas;
}

int largest_change(const QImage& before, const QImage& after) {
  int worst = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int i = 0; i < before.width() * 4; ++i) {
      worst = std::max(worst, std::abs(int(before.constScanLine(y)[i]) - int(after.constScanLine(y)[i])));
    }
  }
  return worst;
}

TEST(Noise, FirstPixelsFollowTheFixedSequence) {
  // Bytes of the sequence: 11, 2, 229, 54. A light grey channel moves toward
  // white by (1 - v)·n, a dark one by v·n; amount 0.3 at noise 100.
  const struct {
    std::uint8_t grey;
    std::uint8_t want[4];
  } cases[] = {{200, {185, 184, 213, 190}}, {60, {44, 42, 74, 50}}};
  for (const auto& c : cases) {
    RasterCanvas canvas = filled(4, 1, ColorF::from_rgba8(c.grey, c.grey, c.grey, 255));
    apply_noise(canvas, 4, 1, 100);
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t* p = canvas.pixmap().constScanLine(0) + x * 4;
      EXPECT_EQ(p[0], c.want[x]) << int(c.grey) << " pixel " << x;
      EXPECT_EQ(p[1], c.want[x]);
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(Noise, AmountFollowsTheSettingAndRunsRepeat) {
  const ColorF grey = ColorF::from_rgba8(200, 200, 200, 255);
  const QImage before = filled(64, 64, grey).pixmap();
  // Largest possible change of 200 is (1 - 200/255)·amount·255.
  for (const auto& [noise, bound] : {std::pair{0.0f, 0}, {50.0f, 9}, {100.0f, 17}}) {
    RasterCanvas a = filled(64, 64, grey);
    apply_noise(a, 64, 64, noise);
    const int change = largest_change(before, a.pixmap());
    EXPECT_LE(change, bound) << noise;
    if (noise > 0) {
      EXPECT_GE(change, bound - 2) << noise;
    }
    RasterCanvas b = filled(64, 64, grey);
    apply_noise(b, 64, 64, noise);
    EXPECT_EQ(a.pixmap(), b.pixmap()) << noise;
  }
}

TEST(Noise, TranslucentPixelsGainAlpha) {
  RasterCanvas canvas = filled(8, 8, ColorF{0, 0, 0, 0});
  apply_noise(canvas, 8, 8, 100);
  // New alpha (1 - 0.3)·0 + 0.3.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.pixmap().constScanLine(3)[x * 4 + 3], 77);
}

TEST(Noise, PartialAreasAndTransformedCanvasesUseAGreyOverlay) {
  const ColorF grey = ColorF::from_rgba8(128, 128, 128, 255);
  RasterCanvas canvas = filled(40, 40, grey);
  const QImage before = canvas.pixmap();
  canvas.translate(10, 10);
  apply_noise(canvas, 20, 20, 100);
  const QImage& after = canvas.pixmap();
  // Outside (10..30, 10..30) nothing changes; inside grain appears, no more
  // than an overlay of opacity 0.3 can move mid grey.
  EXPECT_EQ(after.copy(0, 0, 40, 10), before.copy(0, 0, 40, 10));
  EXPECT_EQ(after.copy(0, 30, 40, 10), before.copy(0, 30, 40, 10));
  EXPECT_EQ(after.copy(30, 0, 10, 40), before.copy(30, 0, 10, 40));
  const int change = largest_change(before.copy(10, 10, 20, 20), after.copy(10, 10, 20, 20));
  EXPECT_GT(change, 10);
  EXPECT_LE(change, 40);
  EXPECT_EQ(canvas.global_alpha, 1);
}

}  // namespace
}  // namespace marvokel::gradient
