#include "app/editor/text_render/TextRender.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <filesystem>
#include <fstream>

#include "app/render/CanvasTestSupport.h"
#include "support/QtApp.h"
#include "support/TempTree.h"

namespace marvokel::text_render {
namespace {

using canvas::ColorF;
using canvas::RasterCanvas;
using canvas::test::alpha_at;
using canvas::test::ink_bounds;
using canvas::test::make_canvas;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const ColorF kBlack{0, 0, 0, 1};

TEST(TextRenderFallback, WithoutFontFilesTextIsMeasuredByProportionAndNotDrawn) {
  const std::vector<FontRow> table = {{"sans", false, {{"/nonexistent/a.ttf", 0}}},
                                      {"sans", true, {{"/nonexistent/b.ttf", 0}}}};
  const FontRegistry registry(table);
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_EQ(registry.find_font("sans", false), nullptr);

  const TextMetrics m = registry.measure_text("0123456789", "sans", false, 20);
  EXPECT_FLOAT_EQ(m.width, 110);
  EXPECT_FLOAT_EQ(m.ascent, 16);
  EXPECT_FLOAT_EQ(m.descent, 4);
  // Characters are Unicode scalar values, not bytes.
  EXPECT_FLOAT_EQ(registry.measure_text("é€", "sans", false, 10).width, 11);

  RasterCanvas canvas = make_canvas(200, 60);
  registry.draw_text(canvas, "0123456789", "sans", false, 20, 10, 40, kBlack, false, false);
  EXPECT_TRUE(ink_bounds(canvas.pixmap()).isEmpty());
}

TEST(TextRenderRegistry, SkipsUnreadableAndUnparsableCandidates) {
  test::TempTree tree;
  const auto junk = tree / "junk.ttf";
  std::ofstream(junk) << "not a font";
  const std::vector<FontRow> table = {
      {"sans", false, {{"/nonexistent/a.ttf", 0}, {junk.string(), 0}, {kDejaVu + "DejaVuSans.ttf", 0}}},
      // A face index the file does not have fails like a missing file.
      {"serif", false, {{kDejaVu + "DejaVuSerif.ttf", 5}}}};
  const FontRegistry registry(table);
  ASSERT_EQ(registry.size(), 1u);
  const Font* sans = registry.find_font("sans", false);
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(sans->file_family_name(), "DejaVu Sans");
}

TEST(TextRenderRegistry, LookupFallsBackByWeightThenToSansThenToTheFirstFont) {
  const std::vector<FontRow> table = {
      {"serif", false, {{kDejaVu + "DejaVuSerif.ttf", 0}}},
      {"sans", false, {{kDejaVu + "DejaVuSans.ttf", 0}}},
      {"sans", true, {{kDejaVu + "DejaVuSans-Bold.ttf", 0}}},
      {"comic", false, {{kDejaVu + "DejaVuSansMono.ttf", 0}}},
  };
  const FontRegistry registry(table);
  ASSERT_EQ(registry.size(), 4u);
  struct Case {
    std::string family;
    bool bold;
    std::string want_family;
    bool want_bold;
  };
  const Case cases[] = {
      {"sans", true, "sans", true},
      {"serif", true, "serif", false},    // no bold serif: regular of the family
      {"comic", true, "comic", false},    // bold comic missing: regular comic
      {"fantasy", true, "sans", true},    // unknown id: sans of the weight
      {"fantasy", false, "sans", false},
      {"Serif", false, "sans", false},    // ids are case-sensitive
  };
  for (const Case& c : cases) {
    const Font* font = registry.find_font(c.family, c.bold);
    ASSERT_NE(font, nullptr) << c.family;
    EXPECT_EQ(font->family(), c.want_family) << c.family << " bold " << c.bold;
    EXPECT_EQ(font->bold(), c.want_bold) << c.family << " bold " << c.bold;
  }

  const std::vector<FontRow> only_mono = {{"mono", true, {{kDejaVu + "DejaVuSansMono-Bold.ttf", 0}}}};
  const FontRegistry mono(only_mono);
  const Font* first = mono.find_font("sans", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->family(), "mono");
}

TEST(TextRenderShared, EveryFamilyAndWeightHasAFontOnThisSystem) {
  for (std::string family : {"sans", "serif", "mono", "comic"}) {
    for (bool bold : {false, true}) {
      const Font* font = find_font(family, bold);
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->family(), family) << family;
      EXPECT_EQ(font->bold(), bold) << family;
    }
  }
  EXPECT_EQ(find_font("comic", false)->file_family_name(), "Comic Neue");
}

TEST(TextRenderMeasure, MetricsComeFromTheFontAndScaleWithTheSize) {
  const TextMetrics m20 = measure_text("Hello", "sans", false, 20);
  // DejaVu Sans: ascender 0.928 em, descender 0.236 em.
  EXPECT_NEAR(m20.ascent, 18.56, 0.05);
  EXPECT_NEAR(m20.descent, 4.72, 0.05);
  EXPECT_GT(m20.width, 40);
  EXPECT_LT(m20.width, 70);

  const TextMetrics m40 = measure_text("Hello", "sans", false, 40);
  EXPECT_FLOAT_EQ(m40.width, 2 * m20.width);
  EXPECT_FLOAT_EQ(m40.ascent, 2 * m20.ascent);

  // Monospaced: every character advances the same; bold sans is wider.
  EXPECT_FLOAT_EQ(measure_text("iiii", "mono", false, 20).width, measure_text("MMMM", "mono", false, 20).width);
  EXPECT_GT(measure_text("Hello", "sans", true, 20).width, m20.width);
  // No kerning: a pair measures as the sum of its characters.
  EXPECT_FLOAT_EQ(measure_text("AV", "sans", false, 20).width,
                  measure_text("A", "sans", false, 20).width + measure_text("V", "sans", false, 20).width);
  EXPECT_EQ(measure_text("", "sans", false, 20).width, 0);
}

TEST(TextRenderDraw, GlyphsLandInTheMeasuredBoxInTheGivenColour) {
  RasterCanvas canvas = make_canvas(200, 80);
  const ColorF red{1, 0, 0, 1};
  const float x = 20, baseline = 50, size = 30;
  draw_text(canvas, "HIH", "sans", false, size, x, baseline, red, false, false);
  const TextMetrics m = measure_text("HIH", "sans", false, size);
  const QRect ink = ink_bounds(canvas.pixmap());
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), x - 1);
  EXPECT_LE(ink.right(), x + m.width + 1);
  EXPECT_GE(ink.top(), baseline - m.ascent - 1);
  // Capitals sit on the baseline and reach most of the way up.
  EXPECT_NEAR(ink.bottom(), baseline - 1, 1);
  EXPECT_LT(ink.top(), baseline - 0.6 * size);

  // Premultiplied red: no green or blue, colour equal to coverage.
  int opaque = 0;
  for (int py = ink.top(); py <= ink.bottom(); ++py) {
    for (int px = ink.left(); px <= ink.right(); ++px) {
      const std::uint8_t* p = canvas.pixmap().constScanLine(py) + px * 4;
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], 0);
      EXPECT_NEAR(p[0], p[3], 1);
      opaque += p[3] == 255;
    }
  }
  EXPECT_GT(opaque, 50);
}

TEST(TextRenderDraw, CentringPlacesTheBoxAroundThePoint) {
  const float size = 24;
  const TextMetrics m = measure_text("Marvokel", "serif", false, size);

  RasterCanvas centred = make_canvas(240, 100);
  draw_text(centred, "Marvokel", "serif", false, size, 120, 50, kBlack, true, true);
  const QRect ink = ink_bounds(centred.pixmap());
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 120 - m.width / 2 - 1);
  EXPECT_LE(ink.right(), 120 + m.width / 2 + 1);
  EXPECT_NEAR((ink.left() - (120 - m.width / 2)), ((120 + m.width / 2) - ink.right()), 4);

  // Centring vertically puts the baseline (ascent - descent) / 2 below y.
  RasterCanvas on_baseline = make_canvas(240, 100);
  draw_text(on_baseline, "Marvokel", "serif", false, size, 120 - m.width / 2, 50 + (m.ascent - m.descent) / 2,
            kBlack, false, false);
  EXPECT_EQ(centred.pixmap(), on_baseline.pixmap());
}

TEST(TextRenderDraw, NothingForEmptyTextOrSize) {
  RasterCanvas canvas = make_canvas(50, 50);
  draw_text(canvas, "", "sans", false, 20, 5, 30, kBlack, false, false);
  draw_text(canvas, "A", "sans", false, 0, 5, 30, kBlack, false, false);
  draw_text(canvas, "A", "sans", false, -4, 5, 30, kBlack, false, false);
  EXPECT_TRUE(ink_bounds(canvas.pixmap()).isEmpty());
}

TEST(TextRenderDraw, TextFollowsTheCanvasTransformAndLimitsTheRasterSize) {
  // At canvas scale 25 the glyph is rasterised at 500 px; at 50 the 1000 px
  // would exceed the limit, so it is rasterised at 800 and scaled up: the
  // result must cover twice the area either way.
  RasterCanvas small = make_canvas(400, 400);
  small.scale(25, 25);
  draw_text(small, "I", "sans", false, 20, 0.2f, 0.5f, kBlack, false, true);
  RasterCanvas large = make_canvas(800, 800);
  large.scale(50, 50);
  draw_text(large, "I", "sans", false, 20, 0.2f, 0.5f, kBlack, false, true);

  const QRect a = ink_bounds(small.pixmap(), 127);
  const QRect b = ink_bounds(large.pixmap(), 127);
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NEAR(b.left(), 2 * a.left(), 3);
  EXPECT_NEAR(b.right(), 2 * a.right() + 1, 3);
  EXPECT_NEAR(b.top(), 2 * a.top(), 3);
  EXPECT_NEAR(b.bottom(), 2 * a.bottom() + 1, 3);
}

TEST(TextRenderDraw, TextCastsTheCanvasShadow) {
  RasterCanvas canvas = make_canvas(120, 80);
  canvas.shadow = canvas::CanvasShadow{kBlack, 0, 0, 20};
  draw_text(canvas, "I", "sans", false, 30, 20, 35, kBlack, false, false);
  // The stem and, 20 px below it, its shadow.
  const QRect ink = ink_bounds(canvas.pixmap(), 200);
  ASSERT_FALSE(ink.isEmpty());
  const int stem_x = ink.left() + 1;
  EXPECT_EQ(alpha_at(canvas.pixmap(), stem_x, 20), 255);
  EXPECT_EQ(alpha_at(canvas.pixmap(), stem_x, 50), 255);
  EXPECT_EQ(alpha_at(canvas.pixmap(), stem_x, 5), 0);
}

TEST(TextRenderFamilies, UiNamesAreInstalledFamilies) {
  test::qt_app();
  const std::pair<std::string, QString> cases[] = {{"sans", "DejaVu Sans"},   {"", "DejaVu Sans"},
                                                   {"fantasy", "DejaVu Sans"}, {"serif", "DejaVu Serif"},
                                                   {"mono", "DejaVu Sans Mono"}, {"comic", "Comic Neue"}};
  for (const auto& [id, name] : cases) {
    EXPECT_EQ(font_family_name(id), name) << id;
    EXPECT_EQ(QFontInfo(QFont(name)).family(), name) << id;
  }
}

}  // namespace
}  // namespace marvokel::text_render
