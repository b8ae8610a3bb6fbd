#include <QPainter>
#include <gtest/gtest.h>

#include <thread>

#include "CanvasTestSupport.h"
#include "app/render/RasterCanvas.h"
#include "app/render/CanvasBands.h"

namespace marvokel::canvas {
namespace {

using test::alpha_at;
using test::make_canvas;
using test::pattern_image;
using test::rect_path;

std::size_t cores() { return std::max(1u, std::thread::hardware_concurrency()); }

TEST(ParallelChunks, Table) {
  struct Case {
    std::uint32_t w, h;
    std::size_t bands;
  };
  const Case cases[] = {
      {3000, 100, std::min<std::size_t>(3, cores())},
      {5000, 50, 1},
      {1000, 200, 1},
      {512, 512, std::min<std::size_t>(16, cores())},
      {0, 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RasterCanvas::parallel_chunks(c.w, c.h), c.bands) << c.w << "x" << c.h;
}

// One draw through the painter over the whole target.
QImage single_draw(QImage target, const QImage& image, const Paint& paint, const Transform& t) {
  QPainter p(&target);
  setup_painter(p, paint, Edges::Aliased);
  p.setTransform(t.to_qt());
  p.drawImage(QPointF(0, 0), image);
  p.end();
  return target;
}

// A mask one column wider than the target holds the same coverage but does
// not fit the bands, so the draw stays in one band.
QImage widened(const QImage& mask) {
  QImage wide(mask.width() + 1, mask.height(), QImage::Format_Alpha8);
  wide.fill(0);
  for (int y = 0; y < mask.height(); ++y) std::memcpy(wide.scanLine(y), mask.constScanLine(y), std::size_t(mask.width()));
  return wide;
}

TEST(DrawPixmapBands, BandedDrawIsByteIdenticalToOneBand) {
  struct Size {
    int w, h;
  };
  const QImage image = pattern_image(333, 217);
  for (const Size s : {Size{3000, 100}, Size{1000, 700}, Size{641, 533}, Size{517, 1031}}) {
    for (const bool masked : {false, true}) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << (masked ? " masked" : ""));
      QImage base = pattern_image(s.w, s.h);
      for (const bool rotated : {false, true}) {
      SCOPED_TRACE(rotated ? "rotated" : "scaled");
      const float scale_x = float(s.w) / 300.0f, scale_y = float(s.h) / 190.0f;
      const Transform t = rotated ? Transform{scale_x * 0.99f, -scale_y * 0.13f, scale_x * 0.13f, scale_y * 0.99f, 40.5f, -20.25f}
                                  : Transform::translation(13.25f, -7.5f).concat(Transform::scaling(scale_x, scale_y));
      const Paint paint{0.8f, BlendMode::SourceOver, SamplingQuality::Bilinear};
      std::optional<QImage> mask;
      if (masked) {
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(s.w * 0.1, s.h * 0.1, s.w * 0.7, s.h * 0.85));
        mask = path_mask(base.size(), ellipse, FillRule::NonZero, Transform{});
      }
      QImage expected = base;
      if (mask) {
        const QImage wide = widened(*mask);
        draw_pixmap_full(expected, image, paint, t, &wide);
      } else {
        expected = single_draw(base, image, paint, t);
      }
      ASSERT_GT(RasterCanvas::parallel_chunks(std::uint32_t(s.w), std::uint32_t(s.h)), cores() > 1 ? 1u : 0u);
      draw_pixmap_full(base, image, paint, t, mask ? &*mask : nullptr);
      int differing = 0, worst = 0, first_row = -1;
      for (int y = 0; y < s.h; ++y) {
        for (int i = 0; i < s.w * 4; ++i) {
          const int d = std::abs(int(base.constScanLine(y)[i]) - int(expected.constScanLine(y)[i]));
          if (d && first_row < 0) first_row = y;
          differing += d != 0;
          worst = std::max(worst, d);
        }
      }
      EXPECT_EQ(differing, 0) << "worst " << worst << " first row " << first_row;
      }
    }
  }
}

TEST(DrawPixmapBands, RowOffsetPlacesTheBlockInTheLargerPicture) {
  const QImage image = pattern_image(40, 40);
  const Paint paint{1, BlendMode::SourceOver, SamplingQuality::Bilinear};
  const Transform t = Transform::scaling(30, 25);
  QImage whole(1200, 1000, QImage::Format_RGBA8888_Premultiplied);
  whole.fill(0);
  draw_pixmap_full(whole, image, paint, t, nullptr);
  QImage lower(1200, 1000, QImage::Format_RGBA8888_Premultiplied);
  lower.fill(0);
  draw_pixmap_bands(lower.bits() + 300 * 1200 * 4, 1200, 700, 300, image, paint, t, nullptr);
  for (int y = 300; y < 1000; y += 37) {
    ASSERT_EQ(std::memcmp(whole.constScanLine(y), lower.constScanLine(y), 1200 * 4), 0) << y;
  }
  EXPECT_EQ(alpha_at(lower, 10, 299), 0);
}

TEST(DrawImage, ScalesTheImageIntoTheRectangle) {
  QImage image(2, 1, QImage::Format_RGBA8888_Premultiplied);
  image.setPixelColor(0, 0, QColor(255, 0, 0));
  image.setPixelColor(1, 0, QColor(0, 0, 255));
  auto canvas = make_canvas(10, 4);
  canvas.draw_image_with_quality(image, SamplingQuality::Nearest, std::nullopt, 2, 1, 6, 2);
  const QImage& img = canvas.pixmap();
  EXPECT_EQ(img.pixelColor(2, 1), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(4, 2), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(5, 1), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(7, 2), QColor(0, 0, 255));
  EXPECT_EQ(alpha_at(img, 8, 1), 0);
  EXPECT_EQ(alpha_at(img, 3, 3), 0);
  canvas.draw_image(image, 0, 0, 0, 4);  // empty rectangle: nothing
  EXPECT_EQ(alpha_at(img, 0, 0), 0);
}

TEST(DrawImage, CoveredRectangleIsLeftUntouched) {
  const QImage image = pattern_image(97, 61);
  const int W = 700, H = 500;
  auto ordinary = make_canvas(W, H);
  ordinary.draw_image(image, -3.5f, 2.25f, 705, 490);

  struct Case {
    CoveredRect covered;
    bool untouched_inside;
  };
  const Case cases[] = {
      {{100, 150, 300, 200}, true},
      {{0, 0, W, H}, true},           // everything covered: nothing drawn
      {{W, 10, 50, 50}, false},       // outside the canvas: the ordinary path
      {{-1, 10, 50, 50}, false},      // a negative origin never qualifies
      {{650, 450, 4000, 4000}, true}, // reaching past the corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.covered.x << "," << c.covered.y);
    QImage background(W, H, QImage::Format_RGBA8888_Premultiplied);
    background.fill(QColor(1, 2, 3, 255));
    auto canvas = RasterCanvas::from_pixmap(background);
    canvas.draw_image_with_quality(image, SamplingQuality::Bilinear, c.covered, -3.5f, 2.25f, 705, 490);
    const QRect covered = QRect(c.covered.x, c.covered.y, int(std::min<std::uint32_t>(c.covered.width, 10000)),
                                int(std::min<std::uint32_t>(c.covered.height, 10000)));
    // The ordinary draw over an opaque background equals the ordinary draw
    // over transparent wherever the image is opaque; compare where it is.
    int mismatches = 0;
    for (int y = 0; y < H; y += 3) {
      for (int x = 0; x < W; x += 3) {
        const QColor got = canvas.pixmap().pixelColor(x, y);
        if (c.untouched_inside && covered.contains(x, y)) {
          mismatches += got != QColor(1, 2, 3, 255);
        } else if (alpha_at(ordinary.pixmap(), x, y) == 255) {
          mismatches += got != ordinary.pixmap().pixelColor(x, y);
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(DrawImage, ClipAndGlobalAlphaApplyToImages) {
  QImage image(4, 4, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor(255, 255, 255));
  auto canvas = make_canvas(10, 10);
  canvas.clip_path(rect_path(0, 0, 5, 10), FillRule::NonZero);
  canvas.global_alpha = 0.5f;
  canvas.draw_image(image, 0, 0, 10, 10);
  EXPECT_NEAR(alpha_at(canvas.pixmap(), 2, 5), 128, 1);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 7, 5), 0);

  auto rect = make_canvas(10, 10);
  rect.draw_pixmap_rect(image, BlendMode::Multiply, 0, 0, 10, 10);
  EXPECT_EQ(alpha_at(rect.pixmap(), 5, 5), 255);
}

}  // namespace
}  // namespace marvokel::canvas
