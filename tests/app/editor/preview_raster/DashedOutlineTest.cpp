#include "app/editor/preview_raster/DashedOutline.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace marvokel::preview_raster {
namespace {

TEST(DashedOutline, DashesOfFourWithGapsOfThreeClockwise) {
  const QPainterPath path = dashed_outline_path(QRectF(0, 0, 11, 11));  // edges of length 10
  // Per edge: dashes at 0-4 and 7-10.
  ASSERT_EQ(path.elementCount(), 4 * 2 * 2);
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0.5, 0.5));
  EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(4.5, 0.5));
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(7.5, 0.5));
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(10.5, 0.5)) << "the last dash is cut at the corner";
  EXPECT_EQ(QPointF(path.elementAt(4)), QPointF(10.5, 0.5)) << "then down the right edge";
  EXPECT_EQ(QPointF(path.elementAt(5)), QPointF(10.5, 4.5));

  EXPECT_TRUE(dashed_outline_path(QRectF(3, 3, 1, 1)).isEmpty()) << "edges of length 0 add nothing";

  QImage image(11, 11, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    dashed_outline_painter(QColor(255, 0, 0))(painter, QRectF(0, 0, 11, 11));
  }
  EXPECT_EQ(QColor(image.pixel(2, 0)), QColor(255, 0, 0));
  EXPECT_EQ(qAlpha(image.pixel(5, 0)), 0) << "a gap";
  EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

}  // namespace
}  // namespace marvokel::preview_raster
