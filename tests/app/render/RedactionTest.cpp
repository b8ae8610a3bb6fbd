#include "app/render/Redaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "CanvasTestSupport.h"

namespace marvokel::annotations {
namespace {

using canvas::RasterCanvas;
using canvas::test::make_canvas;
using canvas::test::word_at;
using canvas::test::pattern_image;

// The region's pixels are one colour per block of bw × bh starting at (x0, y0).
bool uniform_blocks(const QImage& img, QRect region, QPoint anchor, int bw, int bh) {
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const int bx = anchor.x() + int(std::floor(double(x - anchor.x()) / bw)) * bw;
      const int by = anchor.y() + int(std::floor(double(y - anchor.y()) / bh)) * bh;
      if (word_at(img, x, y) != word_at(img, std::max(bx, region.left()), std::max(by, region.top()))) return false;
    }
  }
  return true;
}

bool same_outside(const QImage& a, const QImage& b, QRect region) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!region.contains(x, y) && word_at(a, x, y) != word_at(b, x, y)) return false;
    }
  }
  return true;
}

TEST(PixelRegion, MapsUserRectanglesToWholeDevicePixels) {
  RasterCanvas canvas = make_canvas(100, 100);
  canvas.translate(10, 4);
  canvas.scale(2, 2);
  const auto region = pixel_region(canvas, whole_canvas(canvas), 1.2, 3, 4, 2.1);
  ASSERT_TRUE(region);
  // left floor(2.4 + 10) = 12, right ceil(8 + 2.4 + 10) = 21; top 10, bottom ceil(4.2 + 6 + 4) = 15.
  EXPECT_EQ(region->pixels, QRect(12, 10, 9, 5));
  EXPECT_EQ(region->user, QRectF(1, 3, 4.5, 2.5));

  EXPECT_EQ(pixel_region(canvas, {15, 0, 18, 100}, 1.2, 3, 4, 2.1)->pixels, QRect(15, 10, 3, 5));
  EXPECT_FALSE(pixel_region(canvas, whole_canvas(canvas), 1, 1, 0, 5));
  EXPECT_FALSE(pixel_region(canvas, whole_canvas(canvas), 1, 1, 5, -2));
  EXPECT_FALSE(pixel_region(canvas, whole_canvas(canvas), 60, 1, 5, 5));  // right of the canvas
  canvas.device_region = canvas::DeviceRegion{0, 0, 30, 30};
  EXPECT_EQ(region_bounds(canvas).x1, 30);
}

TEST(Blackout, WidensToWholeImagePixelsAndIsOpaque) {
  struct Case {
    float scale;
    double x, w;
    int first, end;  // device columns filled
  };
  const Case cases[] = {{1, 10.4, 5.2, 10, 16}, {2, 10.4, 5.2, 20, 32}, {1, 15.6, -5.2, 10, 16}};
  for (const Case& c : cases) {
    RasterCanvas canvas = RasterCanvas::from_pixmap(pattern_image(80, 40));
    canvas.scale(c.scale, c.scale);
    canvas.shadow = canvas::CanvasShadow{{1, 0, 0, 1}, 4, 3, 3};  // never drawn under a redaction
    blackout_export(canvas, c.x, 2, c.w, 5);
    const QImage& px = canvas.pixmap();
    for (int x = c.first; x < c.end; ++x) EXPECT_EQ(word_at(px, x, int(3 * c.scale)), 0xFF000000u) << x;
    EXPECT_NE(word_at(px, c.first - 1, int(3 * c.scale)), 0xFF000000u);
    EXPECT_NE(word_at(px, c.end, int(3 * c.scale)), 0xFF000000u);
    EXPECT_TRUE(canvas.shadow);
  }
}

TEST(Blackout, SnapsToTheGridOriginOfATile) {
  // A tile whose image grid starts half a unit left of its own origin.
  RasterCanvas canvas = RasterCanvas::from_pixmap(pattern_image(40, 20));
  canvas.grid_origin = std::array<double, 2>{0.5, 0};
  blackout_export(canvas, 10.2, 2, 3, 4);
  // 10.7 .. 13.7 in the grid widens to 10 .. 14, which is 9.5 .. 13.5 here.
  const QImage& px = canvas.pixmap();
  for (int x = 10; x < 13; ++x) EXPECT_EQ(word_at(px, x, 4), 0xFF000000u) << x;
  // The half-covered edge pixels are darkened, not left as they were.
  EXPECT_NE(word_at(px, 9, 4), word_at(pattern_image(40, 20), 9, 4));
  EXPECT_NE(word_at(px, 13, 4), word_at(pattern_image(40, 20), 13, 4));
  EXPECT_EQ(word_at(px, 14, 4), word_at(pattern_image(40, 20), 14, 4));
}

TEST(PixelateExport, BlocksTakeTheRoundedMeanAndNothingElseChanges) {
  const QImage original = pattern_image(64, 64);
  RasterCanvas canvas = RasterCanvas::from_pixmap(original);
  pixelate_export(canvas, 8, 8, 40, 40, 8, 1);  // intensity 5: block 8
  const QImage& px = canvas.pixmap();
  const QRect region(8, 8, 40, 40);
  EXPECT_TRUE(uniform_blocks(px, region, region.topLeft(), 8, 8));
  EXPECT_TRUE(same_outside(px, original, region));
  std::set<std::uint32_t> blocks;
  for (int by = 0; by < 5; ++by) {
    for (int bx = 0; bx < 5; ++bx) {
      const int x0 = 8 + bx * 8, y0 = 8 + by * 8;
      blocks.insert(word_at(px, x0, y0));
      // Opaque pixels: each channel is the rounded mean of the block.
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int y = y0; y < y0 + 8; ++y) {
          for (int x = x0; x < x0 + 8; ++x) sum += original.constScanLine(y)[x * 4 + c];
        }
        EXPECT_EQ(px.constScanLine(y0)[x0 * 4 + c], (sum + 32) / 64) << bx << "," << by << " channel " << c;
      }
      EXPECT_EQ(px.constScanLine(y0)[x0 * 4 + 3], 255);
    }
  }
  EXPECT_EQ(blocks.size(), 25u);
}

TEST(PixelateExport, GridFollowsTheDeviceRegionAndTheDrawingScale) {
  const QImage original = pattern_image(64, 64);
  RasterCanvas canvas = RasterCanvas::from_pixmap(original);
  canvas.device_region = canvas::DeviceRegion{3, 5, 64, 64};
  // Drawing scale 0.5 on block 8 makes 4-pixel blocks.
  pixelate_export(canvas, 0, 0, 30, 30, 8, 0.5);
  const QRect region(0, 0, 30, 30);
  EXPECT_TRUE(uniform_blocks(canvas.pixmap(), region, QPoint(3, 5), 4, 4));
  // Boundaries at 3 and 7: columns 2 and 3 belong to different blocks.
  EXPECT_NE(word_at(canvas.pixmap(), 2, 10), word_at(canvas.pixmap(), 3, 10));
  EXPECT_EQ(word_at(canvas.pixmap(), 3, 10), word_at(canvas.pixmap(), 6, 10));
}

TEST(PixelateExport, TranslucentBlocksMeanAlphaAndColourSeparately) {
  // Half the block transparent, half opaque white: alpha 128; the colour mean
  // counts the transparent half as 0, so grey 128, stored premultiplied as 64.
  QImage img(8, 8, QImage::Format_RGBA8888_Premultiplied);
  img.fill(0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) reinterpret_cast<std::uint32_t*>(img.scanLine(y))[x] = 0xFFFFFFFFu;
  }
  RasterCanvas canvas = RasterCanvas::from_pixmap(img);
  pixelate_export(canvas, 0, 0, 8, 8, 8, 1);
  const std::uint8_t* p = canvas.pixmap().constScanLine(0);
  EXPECT_EQ(p[3], 128);
  EXPECT_EQ(p[0], 64);
}

TEST(PixelatePreview, ShrinksAndEnlargesIntoBlocks) {
  const QImage original = pattern_image(64, 64);
  {
    RasterCanvas canvas = RasterCanvas::from_pixmap(original);
    pixelate_preview(canvas, 8, 8, 40, 40, 8);
    const QRect region(8, 8, 40, 40);
    EXPECT_TRUE(uniform_blocks(canvas.pixmap(), region, region.topLeft(), 8, 8));
    EXPECT_TRUE(same_outside(canvas.pixmap(), original, region));
    EXPECT_NE(canvas.pixmap(), original);
  }
  {
    // 30 px at block 8: round(30 / 8) = 4 columns of 7.5 px, averaged by
    // exact coverage and enlarged by pixel centres.
    RasterCanvas canvas = RasterCanvas::from_pixmap(original);
    pixelate_preview(canvas, 0, 0, 30, 30, 8);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) colours.insert(word_at(canvas.pixmap(), x, y));
    }
    EXPECT_EQ(colours.size(), 16u);
    EXPECT_EQ(word_at(canvas.pixmap(), 7, 0), word_at(canvas.pixmap(), 0, 0));
    EXPECT_NE(word_at(canvas.pixmap(), 8, 0), word_at(canvas.pixmap(), 7, 0));
  }
}

TEST(PixelReduction, UnevenBlocksWeighByExactCoverage) {
  // Three columns 0, 90, 180 shrunk to two: (0 + 0.5·90) / 1.5 and (0.5·90 + 180) / 1.5.
  QImage source(3, 1, QImage::Format_RGBA8888_Premultiplied);
  const std::uint8_t values[3] = {0, 90, 180};
  for (int x = 0; x < 3; ++x) {
    std::uint8_t* p = source.scanLine(0) + x * 4;
    p[0] = p[1] = p[2] = values[x];
    p[3] = 255;
  }
  const QImage small = reduce_pixels(source, 2, 1);
  EXPECT_EQ(small.constScanLine(0)[0], 30);
  EXPECT_EQ(small.constScanLine(0)[4], 150);
  EXPECT_EQ(small.constScanLine(0)[3], 255);

  const QImage big = enlarge_nearest(small, 5, 2);
  // Column j takes small column ((2j + 1)·2 - 1) / 10: 0, 0, 0, 1, 1 (the
  // centre of column 2 lies on the boundary and goes left).
  const int want[5] = {30, 30, 30, 150, 150};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(big.constScanLine(1)[x * 4], want[x]) << x;
}

TEST(BlurRegion, ChangesOnlyTheRectangleAndSmoothsIt) {
  // Stripes: every column alternates black and white.
  QImage stripes(60, 40, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      reinterpret_cast<std::uint32_t*>(stripes.scanLine(y))[x] = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  for (bool for_export : {false, true}) {
    SCOPED_TRACE(for_export);
    RasterCanvas canvas = RasterCanvas::from_pixmap(stripes);
    blur_region(canvas, for_export, 10, 10, 30, 20, 4);
    const QRect region(10, 10, 30, 20);
    EXPECT_TRUE(same_outside(canvas.pixmap(), stripes, region));
    const std::uint8_t* p = canvas.pixmap().constScanLine(20) + 25 * 4;
    EXPECT_NEAR(p[0], 128, 20);
    EXPECT_EQ(p[3], 255);
  }
}

TEST(BlurRegion, ExportStaysInsideTheDeviceRegion) {
  const QImage original = pattern_image(60, 40);
  RasterCanvas canvas = RasterCanvas::from_pixmap(original);
  canvas.device_region = canvas::DeviceRegion{0, 0, 20, 40};
  blur_region(canvas, true, 30, 5, 20, 20, 4);
  EXPECT_EQ(canvas.pixmap(), original);
  blur_region(canvas, true, 10, 5, 20, 20, 4);
  EXPECT_TRUE(same_outside(canvas.pixmap(), original, QRect(10, 5, 10, 20)));
  EXPECT_NE(canvas.pixmap(), original);
}

TEST(PixmapInRect, DrawsWithNearestSampling) {
  QImage two(2, 2, QImage::Format_RGBA8888_Premultiplied);
  const std::uint32_t colours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF808080u};
  for (int i = 0; i < 4; ++i) reinterpret_cast<std::uint32_t*>(two.scanLine(i / 2))[i % 2] = colours[i];
  RasterCanvas canvas = make_canvas(20, 20);
  draw_pixmap_in_rect(canvas, two, 0, 0, 20, 20);
  EXPECT_EQ(word_at(canvas.pixmap(), 9, 9), colours[0]);
  EXPECT_EQ(word_at(canvas.pixmap(), 10, 9), colours[1]);
  EXPECT_EQ(word_at(canvas.pixmap(), 9, 10), colours[2]);
  EXPECT_EQ(word_at(canvas.pixmap(), 19, 19), colours[3]);
}

}  // namespace
}  // namespace marvokel::annotations
