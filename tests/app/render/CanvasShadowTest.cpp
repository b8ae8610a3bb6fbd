#include <gtest/gtest.h>

#include <array>

#include "CanvasTestSupport.h"
#include "app/render/RasterCanvas.h"

namespace marvokel::canvas {
namespace {

using test::alpha_at;
using test::make_canvas;
using test::rect_path;

std::array<std::uint8_t, 4> px(const QImage& img, int x, int y) {
  const std::uint8_t* p = img.constScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

using Px = std::array<std::uint8_t, 4>;
const ColorF kRed{1, 0, 0, 1};

TEST(CanvasShadow, UnblurredShadowIsTheShapeTintedAndOffsetInDeviceSpace) {
  struct Case {
    float shadow_scale;
    int dx, dy;
  };
  for (const Case c : {Case{1, 5, 7}, Case{2, 10, 14}}) {
    SCOPED_TRACE(c.shadow_scale);
    auto canvas = make_canvas(60, 60);
    canvas.shadow_scale = c.shadow_scale;
    canvas.shadow = CanvasShadow{{0, 0, 1, 0.5f}, 0, 5, 7};
    canvas.fill_path(rect_path(10, 10, 20, 20), kRed);
    const QImage& img = canvas.pixmap();
    EXPECT_EQ(px(img, 12, 12), (Px{255, 0, 0, 255}));
    // a' = 255 * 128 / 255, colour a' * 255 / 255: (0, 0, 128, 128)
    EXPECT_EQ(px(img, 29 + c.dx, 29 + c.dy), (Px{0, 0, 128, 128}));
    EXPECT_EQ(px(img, 30 + c.dx, 20), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(img, 20, 30 + c.dy), (Px{0, 0, 0, 0}));
  }
}

TEST(CanvasShadow, OffsetStaysAxisAlignedUnderRotation) {
  auto canvas = make_canvas(80, 80);
  canvas.set_transform(Transform{0, -1, 1, 0, 50, 50});  // quarter turn about (50, 50)
  canvas.shadow = CanvasShadow{{0, 0, 1, 1}, 0, 5, 0};
  canvas.fill_path(rect_path(0, 0, 10, 10), kRed);  // lands on x 40..50, y 50..60
  const QImage& img = canvas.pixmap();
  EXPECT_EQ(px(img, 45, 55), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(img, 53, 55), (Px{0, 0, 255, 255}));
  EXPECT_EQ(alpha_at(img, 45, 62), 0);
}

TEST(CanvasShadow, BlurSpreadsTheShadowAndGlobalAlphaAndClipApply) {
  auto canvas = make_canvas(100, 100);
  canvas.shadow = CanvasShadow{{0, 0, 0, 1}, 12, 0, 0};
  canvas.global_alpha = 0.5f;
  canvas.clip_path(rect_path(0, 0, 100, 70), FillRule::NonZero);
  canvas.fill_path(rect_path(30, 30, 30, 30), kRed);
  const QImage& img = canvas.pixmap();
  const int outside = alpha_at(img, 63, 45);  // 3 px right of the shape
  EXPECT_GT(outside, 10);
  EXPECT_LT(outside, 128);
  EXPECT_GT(outside, alpha_at(img, 68, 45));
  EXPECT_EQ(alpha_at(img, 45, 72), 0);  // below the clip
  EXPECT_GT(alpha_at(img, 45, 68), 0);
}

TEST(CanvasShadow, TooLargeOffscreenDropsOnlyTheShadow) {
  for (const auto& [width, expect_shadow] : {std::pair{16400.0, false}, std::pair{100.0, true}}) {
    auto canvas = make_canvas(20, 20);
    canvas.shadow = CanvasShadow{{0, 0, 1, 1}, 0, 0, 10};
    canvas.fill_path(rect_path(width > 1000 ? -8000 : 0, 0, width, 4), kRed);
    EXPECT_EQ(px(canvas.pixmap(), 5, 2), (Px{255, 0, 0, 255}));
    EXPECT_EQ(alpha_at(canvas.pixmap(), 5, 12) > 0, expect_shadow) << width;
  }
}

TEST(CanvasShadow, StrokeAndImageShadows) {
  auto canvas = make_canvas(60, 60);
  canvas.shadow = CanvasShadow{{0, 0, 1, 1}, 0, 0, 20};
  QPainterPath line;
  line.moveTo(10, 10);
  line.lineTo(50, 10);
  Stroke stroke;
  stroke.width = 4;
  canvas.stroke_path(line, kRed, stroke);
  EXPECT_EQ(px(canvas.pixmap(), 30, 10), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(canvas.pixmap(), 30, 30), (Px{0, 0, 255, 255}));

  QImage image(2, 2, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor(0, 255, 0));
  canvas.draw_image(image, 10, 40, 10, 10);
  EXPECT_EQ(px(canvas.pixmap(), 15, 45), (Px{0, 255, 0, 255}));
  // the image's shadow falls 20 px lower, mostly off the canvas
  EXPECT_EQ(alpha_at(canvas.pixmap(), 25, 55), 0);
}

TEST(ShadowCache, RendersOnceAndEvictsTheOldest) {
  ShadowCache cache;
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(10, 10, 40, 30), 8, 8);
  auto draw = [&](RasterCanvas& canvas, const QPainterPath& path, ShadowCache* with) {
    canvas.shadow = CanvasShadow{{0, 0, 0, 0.6f}, 10, 2, 4};
    canvas.fill_path_cached(path, kRed, BlendMode::SourceOver, with);
  };
  auto first = make_canvas(80, 80);
  draw(first, rounded, &cache);
  auto second = make_canvas(80, 80);
  draw(second, rounded, &cache);
  EXPECT_EQ(cache.renders(), 1u);
  EXPECT_EQ(first.pixmap(), second.pixmap());
  auto uncached = make_canvas(80, 80);
  draw(uncached, rounded, nullptr);
  EXPECT_EQ(uncached.pixmap(), first.pixmap());

  // A different transform is a different key.
  auto moved = make_canvas(80, 80);
  moved.translate(0.5f, 0);
  draw(moved, rounded, &cache);
  EXPECT_EQ(cache.renders(), 2u);

  draw(second, rect_path(0, 0, 5, 5), &cache);
  EXPECT_EQ(cache.size(), 2u);
  draw(second, rounded, &cache);  // evicted by the two shapes since
  EXPECT_EQ(cache.renders(), 4u);
}

TEST(ShadowCache, LargeOffscreensAreNotStored) {
  ShadowCache cache;
  auto canvas = make_canvas(20, 20);
  canvas.shadow = CanvasShadow{{0, 0, 0, 1}, 4, 0, 0};
  canvas.fill_path_cached(rect_path(0, 0, 1100, 1000), kRed, BlendMode::SourceOver, &cache);
  EXPECT_EQ(cache.size(), 0u);
  canvas.fill_path_cached(rect_path(0, 0, 100, 100), kRed, BlendMode::SourceOver, &cache);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace marvokel::canvas
