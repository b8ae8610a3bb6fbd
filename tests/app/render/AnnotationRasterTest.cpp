#include "app/render/AnnotationRaster.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <set>

#include "CanvasTestSupport.h"
#include "app/editor/text_render/TextRender.h"
#include "app/render/AnnotationGeometry.h"

namespace marvokel::annotations {
namespace {

using canvas::RasterCanvas;
using canvas::test::alpha_at;
using canvas::test::ink_bounds;
using canvas::test::make_canvas;
using canvas::test::word_at;
using editor::Annotation;

std::array<int, 4> pixel(const QImage& img, int x, int y) {
  const std::uint8_t* p = img.constScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

RasterCanvas white_canvas(int w, int h) {
  RasterCanvas canvas = make_canvas(std::uint32_t(w), std::uint32_t(h));
  canvas.fill_path(canvas::test::rect_path(0, 0, w, h), canvas::ColorF{1, 1, 1, 1});
  return canvas;
}

TEST(AnnotationGeometry, RedactIntensityTable) {
  const struct {
    double intensity;
    RedactStrength want;
  } cases[] = {{0, {2, 4}},    {-3, {2, 4}},   {1, {2, 4}},     {2.5, {4, 12}},  {4.49, {6, 16}},
               {5, {8, 20}},   {7, {12, 30}},  {9, {16, 44}},   {10.4, {20, 52}}, {10.6, {20, 52}},
               {1e9, {20, 52}}, {std::nan(""), {8, 20}}};
  for (const auto& c : cases) EXPECT_EQ(redact_intensity(c.intensity), c.want) << c.intensity;
}

TEST(AnnotationGeometry, ArrowControlPoints) {
  const std::array<double, 4> flat{0, 0, 100, 0};
  const struct {
    std::optional<std::string_view> style;
    std::optional<editor::Offset> bend;
    std::optional<QPointF> want;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"standard", std::nullopt, std::nullopt},
      {"double", std::nullopt, std::nullopt},
      {"curved", std::nullopt, QPointF(50, 20)},
      {"double-curved", std::nullopt, QPointF(50, 20)},
      {"standard", editor::Offset{0.5, 0.5}, std::nullopt},
      {"curved", editor::Offset{0.5, -1}, QPointF(50, 20)},  // a small bend keeps the style's bow
      {"standard", editor::Offset{0, 2}, QPointF(50, 2)},
      {"curved", editor::Offset{-30, 0}, QPointF(20, 0)},
  };
  for (const auto& c : cases) {
    const auto got = arrow_control_point(flat, c.style, c.bend);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.style.value_or("-");
    if (got) {
      EXPECT_NEAR(got->x(), c.want->x(), 1e-9);
      EXPECT_NEAR(got->y(), c.want->y(), 1e-9);
    }
  }
  // A zero-length curved arrow bends nowhere.
  EXPECT_EQ(arrow_control_point({5, 5, 5, 5}, "curved", std::nullopt), QPointF(5, 5));
}

TEST(AnnotationGeometry, ArrowHeadsAndHighlightBand) {
  const auto barbs = arrow_head_points(100, 0, 0, 16);
  EXPECT_NEAR(barbs[0].x(), 100 - 16 * std::cos(M_PI / 6), 1e-9);
  EXPECT_NEAR(barbs[0].y(), 8, 1e-9);
  EXPECT_NEAR(barbs[1].y(), -8, 1e-9);
  EXPECT_EQ(arrow_head_size(2), 16);
  EXPECT_EQ(arrow_head_size(4), 20);

  EXPECT_TRUE(highlight_outline(std::vector<double>{5, 5}, 10).empty());
  EXPECT_TRUE(highlight_outline(std::vector<double>{5, 5, 9}, 10).empty());
  const auto band = highlight_outline(std::vector<double>{0, 0, 10, 0, 7}, 4);
  const std::vector<QPointF> want = {{0, 2}, {10, 2}, {10, -2}, {0, -2}};
  EXPECT_EQ(band, want);
  // Repeated points have no direction: the normal falls back to (0, half).
  const auto still = highlight_outline(std::vector<double>{3, 3, 3, 3}, 4);
  EXPECT_EQ(still, (std::vector<QPointF>{{3, 5}, {3, 5}, {3, 1}, {3, 1}}));

  const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const QPainterPath loop = midpoint_loop(square);
  EXPECT_TRUE(loop.contains(QPointF(5, 5)));
  // The loop starts on the first point; the other corners are cut by the curves.
  EXPECT_TRUE(loop.contains(QPointF(0.5, 0.5)));
  EXPECT_FALSE(loop.contains(QPointF(9.5, 0.5)));
  EXPECT_FALSE(loop.contains(QPointF(9.5, 9.5)));
  EXPECT_TRUE(midpoint_loop({}).isEmpty());
}

TEST(AnnotationDrawing, RectanglesCirclesAndLinesDrawWhereExpected) {
  {
    RasterCanvas canvas = make_canvas(80, 60);
    draw_annotation_shape(canvas, Annotation::Rectangle{"r", 50, 40, -40, -30, "#FF0000", 4, std::nullopt});
    EXPECT_EQ(pixel(canvas.pixmap(), 30, 10), (std::array<int, 4>{255, 0, 0, 255}));  // top edge
    EXPECT_EQ(pixel(canvas.pixmap(), 10, 25), (std::array<int, 4>{255, 0, 0, 255}));  // left edge
    EXPECT_EQ(alpha_at(canvas.pixmap(), 30, 25), 0);                                   // hollow
    EXPECT_EQ(alpha_at(canvas.pixmap(), 30, 14), 0);                                   // width 4 reaches y 12
    RasterCanvas filled = make_canvas(80, 60);
    draw_annotation_shape(filled, Annotation::Rectangle{"r", 10, 10, 40, 30, "#FF0000", 4, "#0000FF"});
    EXPECT_EQ(pixel(filled.pixmap(), 30, 25), (std::array<int, 4>{0, 0, 255, 255}));
    RasterCanvas empty = make_canvas(80, 60);
    draw_annotation_shape(empty, Annotation::Rectangle{"r", 10, 10, 0, 30, "#FF0000", 4, "#0000FF"});
    EXPECT_TRUE(ink_bounds(empty.pixmap()).isEmpty());
  }
  {
    RasterCanvas canvas = make_canvas(80, 80);
    draw_annotation_shape(canvas, Annotation::Circle{"c", 40, 40, 20, "not a colour", 4, "#00FF00"});
    EXPECT_EQ(pixel(canvas.pixmap(), 60, 40), (std::array<int, 4>{0, 0, 0, 255}));  // stroke falls back to black
    EXPECT_EQ(pixel(canvas.pixmap(), 40, 40), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(alpha_at(canvas.pixmap(), 40, 15), 0);
    RasterCanvas none = make_canvas(80, 80);
    draw_annotation_shape(none, Annotation::Circle{"c", 40, 40, 0, "#FF0000", 4, "#00FF00"});
    EXPECT_TRUE(ink_bounds(none.pixmap()).isEmpty());
  }
  {
    RasterCanvas canvas = make_canvas(80, 40);
    draw_annotation_shape(canvas, Annotation::Line{"l", {20, 20, 60, 20}, "#FF0000", 6});
    EXPECT_EQ(pixel(canvas.pixmap(), 40, 20), (std::array<int, 4>{255, 0, 0, 255}));
    // Round caps reach 3 px beyond each end.
    const QRect ink = ink_bounds(canvas.pixmap(), 100);
    EXPECT_EQ(ink.left(), 17);
    EXPECT_EQ(ink.right(), 62);
    EXPECT_EQ(ink.top(), 17);
    EXPECT_EQ(ink.bottom(), 22);
  }
}

TEST(AnnotationDrawing, ArrowsDrawShaftAndHeadsByStyle) {
  auto draw = [](std::optional<std::string> style) {
    RasterCanvas canvas = make_canvas(120, 100);
    draw_annotation_shape(canvas, Annotation::Arrow{"a", {10, 50, 110, 50}, "#0000FF", 2, style, std::nullopt});
    return canvas;
  };
  // Barbs are 16 px long at ±30°: their middles lie 6.9 px back and 4 px aside.
  const RasterCanvas standard = draw(std::nullopt);
  EXPECT_GT(alpha_at(standard.pixmap(), 60, 50), 200);
  EXPECT_GT(alpha_at(standard.pixmap(), 103, 46), 100);
  EXPECT_GT(alpha_at(standard.pixmap(), 103, 53), 100);
  EXPECT_EQ(alpha_at(standard.pixmap(), 16, 46), 0);

  const RasterCanvas both = draw("double");
  EXPECT_GT(alpha_at(both.pixmap(), 16, 46), 100);
  EXPECT_GT(alpha_at(both.pixmap(), 16, 53), 100);

  // Curved: the shaft passes the quadratic's middle, 0.25·tail + 0.5·c + 0.25·tip = (60, 60).
  const RasterCanvas curved = draw("curved");
  EXPECT_GT(alpha_at(curved.pixmap(), 60, 60), 150);
  EXPECT_EQ(alpha_at(curved.pixmap(), 60, 50), 0);
}

TEST(AnnotationDrawing, PenAndHighlight) {
  RasterCanvas pen = make_canvas(100, 60);
  draw_annotation_shape(pen, Annotation::Pen{"p", {10, 30, 30, 30, 50, 30, 70, 30, 90, 30}, "#FF00FF", 8});
  const QRect ink = ink_bounds(pen.pixmap(), 128);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(alpha_at(pen.pixmap(), 50, 30), 200);
  // The outline follows the points (its streamlined end lags behind the last one).
  EXPECT_GE(ink.left(), 2);
  EXPECT_LE(ink.left(), 15);
  EXPECT_GE(ink.width(), 60);
  EXPECT_LE(ink.right(), 98);
  EXPECT_GE(ink.top(), 22);
  EXPECT_LE(ink.bottom(), 38);
  RasterCanvas no_pair = make_canvas(100, 60);
  draw_annotation_shape(no_pair, Annotation::Pen{"p", {10}, "#FF00FF", 8});
  EXPECT_TRUE(ink_bounds(no_pair.pixmap()).isEmpty());

  // Multiplied over white at half opacity: yellow at half strength.
  RasterCanvas marker = white_canvas(100, 60);
  draw_annotation_shape(marker, Annotation::Highlight{"h", {10, 30, 90, 30}, "#FFFF00", 0.5, 20});
  const auto inside = pixel(marker.pixmap(), 50, 30);
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 255);
  EXPECT_NEAR(inside[2], 128, 2);
  // Square ends: nothing beyond the last point.
  EXPECT_EQ(pixel(marker.pixmap(), 92, 30)[2], 255);
  EXPECT_EQ(pixel(marker.pixmap(), 50, 42)[2], 255);
  EXPECT_EQ(marker.global_alpha, 1);
}

TEST(AnnotationDrawing, TextSitsInItsBoxWithBackgroundAndRotation) {
  const auto metrics = text_render::measure_text("Note", "sans", false, 20);
  RasterCanvas canvas = make_canvas(160, 100);
  Annotation::Text text{"t", 30, 30, "Note", 20, "#000000"};
  text.background_color = "#FF0000";
  text.background_padding = editor::Offset{6, 4};
  draw_annotation_shape(canvas, text);
  // Background box: (24, 26) to (30 + w + 6, 30 + line + 4).
  EXPECT_EQ(pixel(canvas.pixmap(), 26, 40), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(alpha_at(canvas.pixmap(), 22, 40), 0);
  const int box_right = int(30 + metrics.width + 6);
  EXPECT_EQ(alpha_at(canvas.pixmap(), box_right + 2, 40), 0);
  // Dark glyph pixels lie inside the text's own box.
  int dark = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 160; ++x) {
      const auto p = pixel(canvas.pixmap(), x, y);
      if (p[3] == 255 && p[0] < 60) {
        ++dark;
        EXPECT_GE(x, 29);
        EXPECT_LE(x, 30 + metrics.width + 1);
        EXPECT_GE(y, 29);
        EXPECT_LE(y, 30 + metrics.ascent + metrics.descent + 1);
      }
    }
  }
  EXPECT_GT(dark, 30);

  // Turned a quarter about its centre, the text is taller than wide.
  RasterCanvas turned = make_canvas(160, 160);
  Annotation::Text upright{"t", 40, 70, "Rotated", 20, "#000000"};
  upright.rotation = 90;
  draw_annotation_shape(turned, upright);
  const QRect ink = ink_bounds(turned.pixmap(), 100);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 2 * ink.width());

  RasterCanvas empty = make_canvas(50, 50);
  Annotation::Text nothing{"t", 5, 5, "", 20, "#000000"};
  nothing.background_color = "#FF0000";
  draw_annotation_shape(empty, nothing);
  EXPECT_TRUE(ink_bounds(empty.pixmap()).isEmpty());
}

TEST(AnnotationDrawing, TextBoxesAreMeasuredWithTheFontsTheyAreDrawnWith) {
  const auto metrics = text_render::measure_text("Note", "serif", false, 20);
  const auto measured = default_text_measure()("Note", "serif", 20);
  ASSERT_TRUE(measured);
  EXPECT_FLOAT_EQ(float(measured->width), metrics.width);
  EXPECT_FLOAT_EQ(float(measured->height), metrics.ascent + metrics.descent);
}

TEST(AnnotationDrawing, NumberBadgesPickALabelColourByLuminance) {
  const struct {
    const char* fill;
    bool dark_label;
  } cases[] = {{"#FFFF00", true}, {"#FF3B30", false}, {"#FFFFFF", true}, {"#000000", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fill);
    RasterCanvas canvas = make_canvas(80, 80);
    draw_annotation_shape(canvas, Annotation::Number{"n", 40, 40, 7, "7", c.fill, "large"});
    // Radius 24 for "large".
    EXPECT_GT(alpha_at(canvas.pixmap(), 40, 18), 100);
    EXPECT_EQ(alpha_at(canvas.pixmap(), 40, 14), 0);
    const auto fill = pixel(canvas.pixmap(), 40, 20);
    int label = 0;
    for (int y = 28; y < 52; ++y) {
      for (int x = 28; x < 52; ++x) {
        const auto p = pixel(canvas.pixmap(), x, y);
        const int distance = std::abs(p[0] - fill[0]) + std::abs(p[1] - fill[1]) + std::abs(p[2] - fill[2]);
        if (distance < 200) continue;
        ++label;
        if (c.dark_label) {
          EXPECT_LT(p[0] + p[1] + p[2], fill[0] + fill[1] + fill[2]);
        } else {
          EXPECT_GT(p[0] + p[1] + p[2], fill[0] + fill[1] + fill[2]);
        }
      }
    }
    EXPECT_GT(label, 20);
  }
}

bool uniform_blocks(const QImage& img, QRect region, int b) {
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const int bx = region.left() + (x - region.left()) / b * b, by = region.top() + (y - region.top()) / b * b;
      if (word_at(img, x, y) != word_at(img, bx, by)) return false;
    }
  }
  return true;
}

TEST(AnnotationDrawing, RedactionsHideWhatIsBeneathInBothEntries) {
  const QImage original = canvas::test::pattern_image(64, 64);
  const QRect region(8, 8, 40, 40);
  for (bool export_entry : {false, true}) {
    SCOPED_TRACE(export_entry ? "export" : "shape");
    auto draw = [&](const std::string& style, double intensity) {
      RasterCanvas canvas = RasterCanvas::from_pixmap(original);
      const Annotation a = Annotation::Redact{"x", 8, 8, 40, 40, style, intensity};
      if (export_entry) {
        draw_annotation(canvas, a, 1);
      } else {
        draw_annotation_shape(canvas, a);
      }
      return std::move(canvas).into_pixmap();
    };
    for (const std::string style : {"blackout", "mosaic", ""}) {
      const QImage out = draw(style, 5);
      for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) ASSERT_EQ(word_at(out, x, y), 0xFF000000u) << style;
      }
      EXPECT_EQ(word_at(out, 7, 20), word_at(original, 7, 20));
    }
    const QImage pixelated = draw("pixelate", 5);
    EXPECT_TRUE(uniform_blocks(pixelated, region, 8));
    std::set<std::uint32_t> colours;
    for (int y = 8; y < 48; y += 8) {
      for (int x = 8; x < 48; x += 8) colours.insert(word_at(pixelated, x, y));
    }
    EXPECT_EQ(colours.size(), 25u);

    const QImage blurred = draw("blur", 3);
    int changed = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
      for (int x = region.left(); x <= region.right(); ++x) changed += word_at(blurred, x, y) != word_at(original, x, y);
    }
    EXPECT_GT(changed, 40 * 40 * 9 / 10);
    EXPECT_EQ(word_at(blurred, 50, 20), word_at(original, 50, 20));
  }
}

TEST(AnnotationDrawing, ExportRedactionsFollowTheDrawingScale) {
  // Export at twice the document size: blocks of 16 px, blackout on whole pixels.
  const QImage original = canvas::test::pattern_image(128, 128);
  RasterCanvas canvas = RasterCanvas::from_pixmap(original);
  canvas.scale(2, 2);
  draw_annotation(canvas, Annotation::Redact{"x", 8, 8, 40, 40, "pixelate", 5}, 2);
  EXPECT_TRUE(uniform_blocks(canvas.pixmap(), QRect(16, 16, 80, 80), 32));

  RasterCanvas black = RasterCanvas::from_pixmap(original);
  draw_annotation(black, Annotation::Redact{"x", 10.4, 2, 5.2, 4, "blackout", 5}, 1);
  EXPECT_EQ(word_at(black.pixmap(), 10, 3), 0xFF000000u);
  EXPECT_EQ(word_at(black.pixmap(), 15, 3), 0xFF000000u);
  EXPECT_EQ(word_at(black.pixmap(), 16, 3), word_at(original, 16, 3));
  EXPECT_EQ(word_at(black.pixmap(), 9, 3), word_at(original, 9, 3));
}

TEST(AnnotationDrawing, PictureForReview) {
  RasterCanvas canvas = white_canvas(360, 240);
  canvas.draw_image(canvas::test::pattern_image(120, 80), 230, 140, 120, 80);
  const std::vector<Annotation> all = {
      Annotation::Rectangle{"1", 20, 20, 100, 60, "#FF3B30", 4, std::nullopt},
      Annotation::Circle{"2", 180, 50, 30, "#007AFF", 4, "#007AFF33"},
      Annotation::Line{"3", {240, 20, 340, 80}, "#34C759", 5},
      Annotation::Arrow{"4", {20, 120, 120, 120}, "#FF9500", 4, "double-curved", std::nullopt},
      Annotation::Pen{"5", {20, 190, 50, 170, 80, 200, 110, 180, 140, 210}, "#AF52DE", 6},
      Annotation::Highlight{"6", {150, 110, 220, 110}, "#FFCC00", 0.6, 18},
      Annotation::Text{"7", 150, 150, "Marvokel", 18, "#1C1C1E", "serif", "#FFFFFF", std::nullopt,
                       editor::Offset{6, 3}, std::nullopt, -8.0},
      Annotation::Number{"8", 200, 210, 1, "1", "#FF3B30", "medium"},
      Annotation::Redact{"9", 240, 150, 50, 30, "pixelate", 5},
      Annotation::Redact{"10", 300, 150, 40, 30, "blur", 3},
      Annotation::Redact{"11", 240, 190, 100, 20, "blackout", 5},
  };
  for (const Annotation& a : all) draw_annotation(canvas, a, 1);
  EXPECT_EQ(pixel(canvas.pixmap(), 290, 200), (std::array<int, 4>{0, 0, 0, 255}));
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(canvas.pixmap().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/annotations.png"));
}

}  // namespace
}  // namespace marvokel::annotations
