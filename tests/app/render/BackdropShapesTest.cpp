#include "app/render/BackdropShapes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "CanvasTestSupport.h"
#include "app/render/Shapes.h"

namespace marvokel::canvas {
namespace {

using test::alpha_at;
using test::make_canvas;

int max_difference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int i = 0; i < a.width() * 4; ++i) {
      worst = std::max(worst, std::abs(int(a.constScanLine(y)[i]) - int(b.constScanLine(y)[i])));
    }
  }
  return worst;
}

const ColorF kWhite{1, 1, 1, 1};

TEST(ShadowedShape, SlicedShadowMatchesTheCanvasShadow) {
  struct Case {
    float x, y, w, h, radius;
    CanvasShadow shadow;
  };
  const Case cases[] = {
      {40.3f, 30.6f, 500, 300, 12, {{0, 0, 0, 0.5f}, 20, 0, 8}},
      {30, 40, 420, 260, 0, {{0.2f, 0.1f, 0.4f, 0.8f}, 12, -5, 3}},
      {50.5f, 50.5f, 380.25f, 220.75f, 40, {{0, 0, 0, 1}, 30, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    RasterCanvas sliced = make_canvas(620, 420);
    ASSERT_TRUE(draw_shadowed_shape(sliced, c.x, c.y, c.w, c.h, c.shadow, kWhite, c.radius));

    RasterCanvas reference = make_canvas(620, 420);
    reference.shadow = c.shadow;
    reference.fill_path(*render::rounded_rect_path(c.x, c.y, c.w, c.h, c.radius), kWhite);
    EXPECT_LE(max_difference(sliced.pixmap(), reference.pixmap()), 3);
    // The shadow is really there.
    EXPECT_GT(alpha_at(sliced.pixmap(), int(c.x + c.w / 2), int(c.y + c.h + 4)), 10);
    EXPECT_TRUE(sliced.shadow == std::nullopt);
  }
}

TEST(ShadowedShape, ShapesTooLargeForTheCanvasShadowStillCastOne) {
  // 20000 × 3000, its right end and bottom visible on a small canvas.
  const CanvasShadow shadow{{0, 0, 0, 1}, 16, 0, 0};
  RasterCanvas canvas = make_canvas(200, 200);
  ASSERT_TRUE(draw_shadowed_shape(canvas, -19900, -2900, 20000, 3000, shadow, kWhite, 10));
  const QImage& px = canvas.pixmap();
  EXPECT_EQ(alpha_at(px, 50, 50), 255);
  EXPECT_GT(alpha_at(px, 104, 50), 40);
  EXPECT_GT(alpha_at(px, 50, 104), 40);
  EXPECT_EQ(alpha_at(px, 190, 190), 0);

  // The canvas's own shadow refuses such an offscreen.
  RasterCanvas own = make_canvas(200, 200);
  own.shadow = shadow;
  own.fill_path(*render::rounded_rect_path(-19900, -2900, 20000, 3000, 10), kWhite);
  EXPECT_EQ(alpha_at(own.pixmap(), 104, 50), 0);
}

TEST(ShadowedShape, ScaledCanvasesUseTheirOwnShadowAndEmptyShapesFail) {
  const CanvasShadow shadow{{0, 0, 0, 0.6f}, 10, 2, 4};
  RasterCanvas scaled = make_canvas(300, 300);
  scaled.scale(0.5f, 0.5f);
  ASSERT_TRUE(draw_shadowed_shape(scaled, 40, 40, 480, 440, shadow, kWhite, 20));
  RasterCanvas reference = make_canvas(300, 300);
  reference.scale(0.5f, 0.5f);
  reference.shadow = shadow;
  reference.fill_path(*render::rounded_rect_path(40, 40, 480, 440, 20), kWhite);
  EXPECT_EQ(scaled.pixmap(), reference.pixmap());

  RasterCanvas canvas = make_canvas(50, 50);
  EXPECT_FALSE(draw_shadowed_shape(canvas, 5, 5, 0, 20, shadow, kWhite, 4));
  EXPECT_FALSE(draw_shadowed_shape(canvas, 5, 5, 20, -1, shadow, kWhite, 4));
}

QImage opaque(int w, int h, QColor color) {
  QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
  img.fill(color);
  return img;
}

// Draws the image unclipped and the patches over it.
QImage with_patches(QImage destination, const QImage& image, QRectF at, const std::vector<CornerPatch>& patches) {
  RasterCanvas canvas = RasterCanvas::from_pixmap(std::move(destination));
  canvas.draw_image(image, float(at.x()), float(at.y()), float(at.width()), float(at.height()));
  for (const CornerPatch& p : patches) {
    canvas.draw_image(p.pixmap, float(p.x), float(p.y), float(p.pixmap.width()), float(p.pixmap.height()));
  }
  return std::move(canvas).into_pixmap();
}

TEST(CornerPatches, MatchAClippedDrawWithAndWithoutBorder) {
  const QImage destination = opaque(120, 100, QColor(90, 90, 90));
  const QImage image = opaque(80, 50, QColor(220, 20, 20));
  // The image's sides are its own unclipped edges: keep them on whole pixels.
  const float x = 20, y = 14, bar = 10, radius = 12.5f;
  const QRectF image_rect(x, y + bar, 80, 50);
  const auto shape = *render::rounded_rect_path(x, y, 80, bar + 50, radius);

  for (const std::optional<PatchBorder> border : {std::optional<PatchBorder>{}, std::optional{PatchBorder{3, {0, 0, 1, 1}}}}) {
    SCOPED_TRACE(border ? "border" : "no border");
    const auto patches = draw_image_rounded(destination, border, x, y, 80, 50, bar, radius);
    ASSERT_TRUE(patches);
    EXPECT_EQ(patches->size(), 4u);
    const QImage patched = with_patches(destination, image, image_rect, *patches);

    RasterCanvas reference = RasterCanvas::from_pixmap(destination);
    reference.save();
    reference.clip_path(shape, FillRule::NonZero);
    reference.draw_image(image, float(image_rect.x()), float(image_rect.y()), 80, 50);
    reference.restore();
    if (border) {
      Stroke stroke;
      stroke.width = border->width;
      reference.stroke_path(shape, border->color, stroke);
    }
    EXPECT_LE(max_difference(patched, reference.pixmap()), 4);
    // The rounded corner shows the destination, the middle the image.
    const std::uint8_t* corner = patched.constScanLine(int(y + bar + 50 - 1)) + int(x) * 4;
    EXPECT_EQ(corner[0], 90);
    const std::uint8_t* middle = patched.constScanLine(50) + 60 * 4;
    EXPECT_EQ(middle[0], 220);
  }
}

TEST(CornerPatches, RefusedOverTranslucentDestinations) {
  QImage destination = opaque(60, 60, QColor(10, 10, 10));
  const auto fine = draw_image_rounded(destination, std::nullopt, 5, 5, 40, 40, 0, 8);
  ASSERT_TRUE(fine);
  destination.setPixelColor(6, 6, QColor(0, 0, 0, 128));
  EXPECT_FALSE(draw_image_rounded(destination, std::nullopt, 5, 5, 40, 40, 0, 8));
  // A translucent pixel away from the corners does not matter.
  destination.setPixelColor(6, 6, QColor(10, 10, 10));
  destination.setPixelColor(25, 25, QColor(0, 0, 0, 0));
  EXPECT_TRUE(draw_image_rounded(destination, std::nullopt, 5, 5, 40, 40, 0, 8));
}

}  // namespace
}  // namespace marvokel::canvas
