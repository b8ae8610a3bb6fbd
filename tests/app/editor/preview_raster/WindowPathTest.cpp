#include "app/editor/preview_raster/WindowPath.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace marvokel::window_path {
namespace {

QImage blank(int w = 40, int h = 40) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

int painted_pixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  }
  return count;
}

TEST(WindowPath, PolylineNeedsTwoPointsAndAtLeastOnePixelWidth) {
  QImage single = blank();
  {
    QPainter painter(&single);
    const double flat[] = {10, 10, 30};  // one point and a stray coordinate
    paint_polyline(painter, flat, "#ff0000", 4, 1, Mapping{});
  }
  EXPECT_EQ(painted_pixels(single), 0);

  QImage thin = blank();
  {
    QPainter painter(&thin);
    const double flat[] = {5, 10.5, 35, 10.5};
    paint_polyline(painter, flat, "#ff0000", 0.2, 1, Mapping{});
  }
  EXPECT_EQ(QColor(thin.pixel(20, 10)), QColor(255, 0, 0)) << "drawn 1 pixel wide";
  EXPECT_EQ(qAlpha(thin.pixel(20, 12)), 0);
  EXPECT_EQ(stroke_options(0.2).stroke->width, 1);
}

TEST(WindowPath, MappingScalesAndOffsets) {
  QImage image = blank();
  {
    QPainter painter(&image);
    PathBuilder builder = fill_builder();
    paint_rect(builder, 1, 1, 2, 2, Mapping{10, 5, 4});  // window (14, 9) to (22, 17)
    paint_path(painter, builder, "#00ff00", 1);
  }
  EXPECT_EQ(QColor(image.pixel(15, 10)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(image.pixel(21, 16)), QColor(0, 255, 0));
  EXPECT_EQ(qAlpha(image.pixel(13, 10)), 0);
  EXPECT_EQ(qAlpha(image.pixel(23, 10)), 0);
}

TEST(WindowPath, CircleOfNoRadiusAddsNothing) {
  PathBuilder builder = fill_builder();
  EXPECT_FALSE(paint_circle(builder, 5, 5, 0, Mapping{}));
  EXPECT_FALSE(paint_circle(builder, 5, 5, -1, Mapping{}));
  EXPECT_TRUE(builder.path.isEmpty());
  EXPECT_FALSE(tessellate_path(builder));
  EXPECT_TRUE(paint_circle(builder, 20, 20, 10, Mapping{}));
  EXPECT_NEAR(builder.path.boundingRect().width(), 20, 0.01);
}

TEST(WindowPath, ColoursParseQuantiseAndTakeTheOpacity) {
  EXPECT_EQ(path_color("no-such-colour", 1), QColor(0, 0, 0, 255));
  EXPECT_EQ(path_color("#ff8000", 2).alpha(), 255);
  EXPECT_EQ(path_color("#ff8000", -1).alpha(), 0);
  EXPECT_EQ(path_color("#ff8000", 0.5).alpha(), 128);
  EXPECT_EQ(path_color("#ff8000", 1).red(), 255);
}

TEST(WindowPath, ArrowHeadBarbsSpreadBackFromTheTip) {
  PathBuilder builder = stroke_options(1);
  paint_arrow_head(builder, 100, 0, 0, 16, Mapping{});  // shaft pointing right
  const QRectF bounds = builder.path.boundingRect();
  EXPECT_NEAR(bounds.right(), 100, 1e-4);
  EXPECT_NEAR(bounds.left(), 100 - 16 * std::cos(0.5), 1e-3);
  EXPECT_NEAR(bounds.height(), 2 * 16 * std::sin(0.5), 1e-3);
}

}  // namespace
}  // namespace marvokel::window_path
