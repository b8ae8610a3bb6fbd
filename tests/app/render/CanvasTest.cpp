#include "app/render/RasterCanvas.h"

#include <gtest/gtest.h>

#include <array>

#include "CanvasTestSupport.h"

namespace marvokel::canvas {
namespace {

using test::alpha_at;
using test::make_canvas;
using test::mask_at;
using test::rect_path;

TEST(RasterCanvas, CreateClampsToOnePixelAndStartsPlainAndTransparent) {
  auto canvas = RasterCanvas::create(0, 0);
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->width(), 1u);
  EXPECT_EQ(canvas->height(), 1u);
  EXPECT_EQ(canvas->pixmap().pixel(0, 0), 0u);
  EXPECT_EQ(canvas->pixmap().format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_TRUE(canvas->is_plain());
}

TEST(RasterCanvas, TranslateThenScaleAppliesTheLaterOperationFirst) {
  auto canvas = make_canvas(4, 4);
  canvas.translate(-10, -20);
  canvas.scale(2, 2);
  EXPECT_EQ(canvas.transform().map(QPointF(15, 25)), QPointF(20, 30));
  canvas.scale(-1, 1);
  EXPECT_EQ(canvas.transform().map(QPointF(15, 25)), QPointF(-40, 30));
}

TEST(RasterCanvas, TransformScale) {
  auto canvas = make_canvas(4, 4);
  canvas.scale(2, 4);
  EXPECT_FLOAT_EQ(canvas.transform_scale(), 3);
  canvas.scale(0, 0);
  EXPECT_FLOAT_EQ(canvas.transform_scale(), 1.1920929e-7f);
}

TEST(RasterCanvas, IsPlainFollowsSavedStates) {
  auto canvas = make_canvas(4, 4);
  EXPECT_TRUE(canvas.is_plain());
  canvas.save();
  canvas.scale(1, 1.0000001f);
  EXPECT_FALSE(canvas.is_plain());
  canvas.restore();
  EXPECT_TRUE(canvas.is_plain());
  canvas.save();
  canvas.global_alpha = 0.5f;
  canvas.shadow = CanvasShadow{{0, 0, 0, 1}, 2, 0, 0};
  EXPECT_FALSE(canvas.is_plain());
  canvas.restore();
  EXPECT_TRUE(canvas.is_plain());
  EXPECT_FALSE(canvas.shadow);
  canvas.restore();  // empty stack: nothing
  EXPECT_TRUE(canvas.is_plain());
}

TEST(RasterCanvas, SaveClipRestoreGivesBackTheSameClip) {
  auto canvas = make_canvas(20, 20);
  canvas.clip_path(rect_path(2, 2, 10, 10), FillRule::NonZero);
  const ClipMask before = canvas.clip_mask();
  const QImage before_bytes = *before;
  canvas.save();
  canvas.clip_path(rect_path(5, 5, 10, 10), FillRule::NonZero);
  EXPECT_NE(canvas.clip_mask(), before);
  canvas.restore();
  EXPECT_EQ(canvas.clip_mask(), before);
  EXPECT_EQ(*canvas.clip_mask(), before_bytes);  // the shared mask was never changed
}

TEST(RasterCanvas, TwoHalfOverlappingClipsLeaveOnlyTheOverlap) {
  auto canvas = make_canvas(20, 10);
  canvas.clip_path(rect_path(0, 0, 12, 10), FillRule::NonZero);
  canvas.clip_path(rect_path(8, 0, 12, 10), FillRule::NonZero);
  const QImage& mask = *canvas.clip_mask();
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(mask_at(mask, x, 5), (x >= 8 && x < 12) ? 255 : 0) << x;
  }
  // Filling everything leaves only the overlap painted.
  canvas.fill_path(rect_path(0, 0, 20, 10), {1, 0, 0, 1});
  EXPECT_EQ(alpha_at(canvas.pixmap(), 7, 5), 0);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 8, 5), 255);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 12, 5), 0);
}

TEST(RasterCanvas, PartialCoveragesMultiplyRounded) {
  // An edge at x = 0.5 covers pixel 0 by half: 128 under 128 becomes 64.
  auto canvas = make_canvas(4, 2);
  canvas.clip_path(rect_path(0.5, 0, 3.5, 2), FillRule::NonZero);
  ASSERT_EQ(mask_at(*canvas.clip_mask(), 0, 0), 128);
  canvas.clip_path(rect_path(0.5, 0, 3.5, 2), FillRule::NonZero);
  EXPECT_EQ(mask_at(*canvas.clip_mask(), 0, 0), 64);
  EXPECT_EQ(mask_at(*canvas.clip_mask(), 1, 0), 255);

  struct Case {
    std::uint32_t a, b, product;
  };
  for (const Case c : {Case{128, 128, 64}, Case{255, 255, 255}, Case{255, 7, 7}, Case{0, 200, 0}, Case{100, 200, 78}}) {
    EXPECT_EQ(mask_product(c.a, c.b), c.product) << c.a << " " << c.b;
  }
}

TEST(RasterCanvas, ClipWithEvenOddRuleAndTransform) {
  auto canvas = make_canvas(20, 20);
  canvas.scale(2, 2);
  QPainterPath ring = rect_path(0, 0, 10, 10);
  ring.addRect(QRectF(2.5, 2.5, 5, 5));
  canvas.clip_path(ring, FillRule::EvenOdd);
  const QImage& mask = *canvas.clip_mask();
  EXPECT_EQ(mask_at(mask, 2, 2), 255);
  EXPECT_EQ(mask_at(mask, 10, 10), 0);  // the hole, scaled to 5..15
  EXPECT_EQ(mask_at(mask, 16, 16), 255);
}

TEST(RasterCanvas, ClipScalesPartialCoverageOfFills) {
  auto canvas = make_canvas(4, 1);
  canvas.clip_path(rect_path(0.5, 0, 3.5, 1), FillRule::NonZero);
  canvas.fill_path(rect_path(0, 0, 4, 1), {0, 0, 1, 1});
  EXPECT_NEAR(alpha_at(canvas.pixmap(), 0, 0), 128, 1);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 1, 0), 255);
}

TEST(RasterCanvas, GlobalAlphaScalesFills) {
  auto canvas = make_canvas(4, 4);
  canvas.global_alpha = 0.5f;
  canvas.fill_path(rect_path(0, 0, 4, 4), {1, 1, 1, 1});
  EXPECT_NEAR(alpha_at(canvas.pixmap(), 1, 1), 128, 1);
  canvas.clear();
  canvas.global_alpha = 0;
  canvas.fill_path(rect_path(0, 0, 4, 4), {1, 1, 1, 1});
  EXPECT_EQ(alpha_at(canvas.pixmap(), 1, 1), 0);
}

TEST(RasterCanvas, FillRulesAndBlend) {
  QPainterPath ring = rect_path(0, 0, 10, 10);
  ring.addRect(QRectF(3, 3, 4, 4));
  auto canvas = make_canvas(10, 10);
  canvas.fill_path_plain(ring, {1, 0, 0, 1}, FillRule::EvenOdd, BlendMode::SourceOver);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 5, 5), 0);
  canvas.fill_path_plain(ring, {1, 0, 0, 1}, FillRule::NonZero, BlendMode::SourceOver);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 5, 5), 255);
  // destination-over keeps the red already there
  canvas.fill_path_with_blend(rect_path(0, 0, 10, 10), {0, 0, 1, 1}, BlendMode::DestinationOver);
  EXPECT_EQ(canvas.pixmap().constScanLine(5)[5 * 4], 255);
  EXPECT_EQ(canvas.pixmap().constScanLine(5)[5 * 4 + 2], 0);
}

using Rgba = std::array<int, 4>;

Rgba rgba_at(const QImage& img, int x, int y) {
  const std::uint8_t* p = img.constScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

ColorF color_of(const Rgba& c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f}; }

// Modulate and the four non-separable modes, which the painter does not have:
// a fill over a 3 x 3 inner square of an opaque backdrop, plain and under a
// clip, and the same colour drawn as an image. Outside the shape the backdrop
// stays.
TEST(RasterCanvas, BlendModesThePainterLacks) {
  struct Case {
    BlendMode blend;
    Rgba backdrop, source, expected;
  };
  const Case cases[] = {
      {BlendMode::Modulate, {200, 100, 50, 255}, {128, 255, 0, 255}, {100, 100, 0, 255}},
      {BlendMode::Luminosity, {255, 0, 0, 255}, {128, 128, 128, 255}, {255, 74, 74, 255}},
      {BlendMode::Color, {128, 128, 128, 255}, {255, 0, 0, 255}, {255, 74, 74, 255}},
      {BlendMode::Hue, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 130, 0, 255}},
      {BlendMode::Saturation, {200, 100, 0, 255}, {128, 128, 128, 255}, {119, 119, 119, 255}},
  };
  for (const Case& c : cases) {
    for (int how = 0; how < 3; ++how) {
      SCOPED_TRACE(testing::Message() << "mode " << int(c.blend) << (how == 0 ? " fill" : how == 1 ? " clipped fill" : " image"));
      auto canvas = make_canvas(5, 5);
      canvas.fill_path(rect_path(0, 0, 5, 5), color_of(c.backdrop));
      if (how == 1) canvas.clip_path(rect_path(0, 0, 5, 5), FillRule::NonZero);
      if (how < 2) {
        canvas.fill_path_with_blend(rect_path(1, 1, 3, 3), color_of(c.source), c.blend);
      } else {
        QImage image(3, 3, QImage::Format_RGBA8888_Premultiplied);
        image.fill(QColor(c.source[0], c.source[1], c.source[2], c.source[3]));
        canvas.draw_pixmap_rect(image, c.blend, 1, 1, 3, 3);
      }
      EXPECT_EQ(rgba_at(canvas.pixmap(), 2, 2), c.expected);
      EXPECT_EQ(rgba_at(canvas.pixmap(), 0, 2), c.backdrop);
      EXPECT_EQ(rgba_at(canvas.pixmap(), 4, 4), c.backdrop);
    }
  }

  // Over transparent the non-separable modes show the source; modulate
  // clears what the shape covers, a transparent part of an image included.
  auto canvas = make_canvas(4, 1);
  canvas.fill_path_with_blend(rect_path(0, 0, 1, 1), {0.5f, 0.5f, 0.5f, 1}, BlendMode::Luminosity);
  EXPECT_EQ(rgba_at(canvas.pixmap(), 0, 0), (Rgba{128, 128, 128, 255}));
  canvas.fill_path(rect_path(1, 0, 3, 1), {1, 1, 1, 1});
  QImage half(2, 1, QImage::Format_RGBA8888_Premultiplied);
  half.fill(Qt::transparent);
  half.setPixelColor(0, 0, QColor(255, 0, 0, 255));
  canvas.draw_pixmap_rect(half, BlendMode::Modulate, 1, 0, 2, 1);
  EXPECT_EQ(rgba_at(canvas.pixmap(), 1, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(rgba_at(canvas.pixmap(), 2, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(rgba_at(canvas.pixmap(), 3, 0), (Rgba{255, 255, 255, 255}));
}

TEST(RasterCanvas, StrokeWidthAndDashes) {
  auto canvas = make_canvas(40, 10);
  QPainterPath line;
  line.moveTo(0, 5);
  line.lineTo(40, 5);
  Stroke zero;
  zero.width = 0;
  canvas.stroke_path(line, {0, 0, 0, 1}, zero);
  EXPECT_EQ(alpha_at(canvas.pixmap(), 10, 5), 0);

  Stroke dashed;
  dashed.width = 2;
  dashed.dash = StrokeDash{{5, 5}, 0};  // lengths in path units, not widths
  canvas.stroke_path(line, {0, 0, 0, 1}, dashed);
  for (int x : {1, 3, 11, 13, 21}) EXPECT_EQ(alpha_at(canvas.pixmap(), x, 5), 255) << x;
  for (int x : {6, 8, 16, 18, 26}) EXPECT_EQ(alpha_at(canvas.pixmap(), x, 5), 0) << x;
  EXPECT_EQ(alpha_at(canvas.pixmap(), 3, 2), 0);
}

TEST(RasterCanvas, TileStrokesMatchTheWholePicture) {
  // The same curve stroked over a whole 200 x 120 picture and over four
  // 100 x 60 tiles, each tile a canvas whose transform moves it into place.
  QPainterPath curve;
  curve.moveTo(10, 100);
  curve.cubicTo(40, -30, 150, 180, 190, 15);
  curve.lineTo(60, 40);
  Stroke stroke;
  stroke.width = 7.3f;
  stroke.cap = LineCap::Round;
  stroke.join = LineJoin::Round;

  auto whole = make_canvas(200, 120);
  whole.stroke_frame = StrokeFrame{0, 0, 0, 0};
  whole.stroke_path(curve, {0.2f, 0.4f, 0.9f, 1}, stroke);

  int worst = 0;
  for (int ty = 0; ty < 2; ++ty) {
    for (int tx = 0; tx < 2; ++tx) {
      auto tile = make_canvas(100, 60);
      tile.stroke_frame = StrokeFrame{0, 0, float(tx * 100), float(ty * 60)};
      tile.translate(-float(tx * 100), -float(ty * 60));
      tile.stroke_path(curve, {0.2f, 0.4f, 0.9f, 1}, stroke);
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
          for (int c = 0; c < 4; ++c) {
            const int a = tile.pixmap().constScanLine(y)[x * 4 + c];
            const int b = whole.pixmap().constScanLine(ty * 60 + y)[(tx * 100 + x) * 4 + c];
            worst = std::max(worst, std::abs(a - b));
          }
        }
      }
    }
  }
  EXPECT_EQ(worst, 0);
  EXPECT_GT(alpha_at(whole.pixmap(), 10, 100), 0);

  // The outline filled in device space is the same stroke the painter draws.
  auto plain = make_canvas(200, 120);
  plain.stroke_path(curve, {0.2f, 0.4f, 0.9f, 1}, stroke);
  int plain_worst = 0;
  for (int y = 0; y < 120; ++y) {
    for (int i = 0; i < 200 * 4; ++i) {
      plain_worst = std::max(plain_worst, std::abs(plain.pixmap().constScanLine(y)[i] - whole.pixmap().constScanLine(y)[i]));
    }
  }
  EXPECT_LE(plain_worst, 8);
}

}  // namespace
}  // namespace marvokel::canvas
