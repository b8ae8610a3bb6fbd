#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <set>

#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"

namespace marvokel::wallpaper_svg {
namespace {

std::array<int, 4> pixel(const QImage& img, int x, int y) {
  const std::uint8_t* p = img.constScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

void expect_colour(const std::array<int, 4>& got, QColor want, int tolerance, const std::string& what) {
  EXPECT_NEAR(got[0], want.red(), tolerance) << what;
  EXPECT_NEAR(got[1], want.green(), tolerance) << what;
  EXPECT_NEAR(got[2], want.blue(), tolerance) << what;
  EXPECT_EQ(got[3], 255) << what;
}

int max_difference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int i = 0; i < a.width() * 4; ++i) {
      worst = std::max(worst, std::abs(int(a.constScanLine(y)[i]) - int(b.constScanLine(y)[i])));
    }
  }
  return worst;
}

TEST(BuiltinWallpapers, FourteenDistinctDocumentsFoundByExactId) {
  const auto all = builtin_wallpapers();
  EXPECT_EQ(all.size(), 14u);
  std::set<std::string_view> ids;
  for (const BuiltinWallpaper& w : all) {
    ids.insert(w.id);
    EXPECT_FALSE(w.name.empty()) << w.id;
    const auto tree = parse_tree(w.svg);
    ASSERT_TRUE(tree) << w.id;
    EXPECT_EQ(tree->size, QSizeF(800, 600)) << w.id;
  }
  EXPECT_EQ(ids.size(), 14u);
  EXPECT_EQ(all.front().id, "crimson-wave");
  EXPECT_EQ(all.back().id, "arctic-aurora");

  const auto found = find_builtin("crimson-wave");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Crimson Wave");
  EXPECT_EQ(found->svg, all.front().svg);
  EXPECT_FALSE(find_builtin("Crimson-Wave"));
  EXPECT_FALSE(find_builtin(""));
  EXPECT_EQ(build_tree_cache().size(), 14u);
}

TEST(BuiltinWallpapers, EveryWallpaperRendersOpaqueAndVariedAtTwoSizes) {
  for (const BuiltinWallpaper& w : builtin_wallpapers()) {
    for (const auto& [width, height] : {std::pair{160, 120}, {48, 200}}) {
      SCOPED_TRACE(std::string(w.id) + " " + std::to_string(width) + "x" + std::to_string(height));
      const auto image = render_cached(w.id, "", width, height);
      ASSERT_TRUE(image);
      ASSERT_EQ(image->size(), QSize(width, height));
      std::set<std::uint32_t> colours;
      bool all_opaque = true;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const auto p = pixel(*image, x, y);
          all_opaque = all_opaque && p[3] == 255;
          colours.insert(std::uint32_t(p[0] << 16 | p[1] << 8 | p[2]));
        }
      }
      EXPECT_TRUE(all_opaque);
      EXPECT_GT(colours.size(), 20u);
    }
  }
}

TEST(WallpaperRaster, TerraMosaicIsAPlainHorizontalGradient) {
  const auto image = render_cached("terra-mosaic", "", 1600, 1200);
  ASSERT_TRUE(image);
  expect_colour(pixel(*image, 0, 600), QColor("#fef3c7"), 3, "left");
  expect_colour(pixel(*image, 800, 600), QColor("#fb923c"), 3, "middle");
  expect_colour(pixel(*image, 1599, 600), QColor("#1f2937"), 3, "right");
  // No shapes: every column is one colour from top to bottom.
  for (int x = 0; x < 1600; x += 97) {
    EXPECT_EQ(pixel(*image, x, 0), pixel(*image, x, 1199)) << x;
    EXPECT_EQ(pixel(*image, x, 0), pixel(*image, x, 611)) << x;
  }
}

TEST(WallpaperRaster, SqueezesTheDesignInsteadOfCropping) {
  // Ocean depth is a vertical gradient: its bottom colour must reach the last row.
  const auto full = render_cached("ocean-depth", "", 800, 600);
  const auto squeezed = render_cached("ocean-depth", "", 800, 100);
  ASSERT_TRUE(full && squeezed);
  for (int y : {5, 50, 99}) {
    const auto want = pixel(*full, 700, std::min(599, y * 6 + 3));
    const auto got = pixel(*squeezed, 700, y);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 6) << "row " << y;
  }
  expect_colour(pixel(*squeezed, 700, 99), QColor("#0ea5e9"), 6, "bottom");
}

TEST(WallpaperRaster, BandedRenderEqualsOneRender) {
  const auto tree = parse_tree(find_builtin("arctic-aurora")->svg);
  ASSERT_TRUE(tree);
  const auto banded = render_tree(*tree, 3840, 2160);
  ASSERT_TRUE(banded);

  QImage whole(3840, 2160, QImage::Format_RGBA8888_Premultiplied);
  whole.fill(0);
  {
    QSvgRenderer renderer(tree->document);
    QPainter painter(&whole);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, 3840, 2160));
  }
  EXPECT_LE(max_difference(*banded, whole), 1);
}

TEST(WallpaperRaster, OtherIdsRenderFromTheirTextAndBadInputGivesNone) {
  const std::string_view red =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)";
  const auto image = render_cached("my-own", red, 30, 20);
  ASSERT_TRUE(image);
  expect_colour(pixel(*image, 15, 10), QColor(255, 0, 0), 0, "custom");
  EXPECT_FALSE(render_cached("my-own", "<svg", 30, 20));
  EXPECT_FALSE(render_cached("my-own", "not svg at all", 30, 20));
  // A built-in id ignores the text it is given.
  EXPECT_TRUE(render_cached("mint-frost", "not svg at all", 30, 20));
  EXPECT_FALSE(render_cached("mint-frost", "", 0, 20));
  EXPECT_FALSE(render_cached("mint-frost", "", 30, -1));
}

}  // namespace
}  // namespace marvokel::wallpaper_svg
