#include "app/editor/canvas/SelectionHandles.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace marvokel::editor {
namespace {

const QColor kSelection(0, 0, 255);
const QColor kForeground(255, 255, 255);

QImage paint(const std::vector<SelectionHandle>& handles, const HandleAnchors& anchors, double zoom) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paint_selection_handles(painter, handles, anchors, QPointF(10, 10), zoom, kSelection, kForeground);
  return image;
}

// Width of the painted run through (x, y) along the row.
int run_width(const QImage& image, int x, int y) {
  int left = x, right = x;
  while (left > 0 && qAlpha(image.pixel(left - 1, y)) > 128) --left;
  while (right < image.width() - 1 && qAlpha(image.pixel(right + 1, y)) > 128) ++right;
  return right - left + 1;
}

TEST(SelectionHandles, KeepTheirScreenSizeAtEveryZoom) {
  for (double zoom : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(zoom);
    const QImage image = paint({{40, 40, 0}}, {}, zoom);
    const int cx = int(10 + 40 * zoom), cy = int(10 + 40 * zoom);
    EXPECT_EQ(QColor(image.pixel(cx, cy)), kForeground) << "filled with the foreground";
    EXPECT_EQ(QColor(image.pixel(cx - 6, cy)), kSelection) << "outlined in the selection colour";
    // 12 wide plus half of the 2-pixel outline on each side.
    EXPECT_NEAR(run_width(image, cx, cy), 14, 1);
  }
}

TEST(SelectionHandles, KindsDrawTheirShapes) {
  HandleAnchors anchors;
  anchors.bend_guide_start = QPointF(80, 20);  // straight above the handle
  const QImage image = paint({{20, 20, 4}, {80, 80, 6}}, anchors, 1);
  // End point: a white circle of radius 6 with a blue ring.
  EXPECT_EQ(QColor(image.pixel(30, 30)), kForeground);
  EXPECT_NEAR(run_width(image, 30, 30), 14, 1);
  // Bend handle: blue inside, white ring, and a guide line back to its start.
  EXPECT_EQ(QColor(image.pixel(90, 90)), kSelection);
  EXPECT_NEAR(run_width(image, 90, 90), 12, 1);
  EXPECT_GT(qAlpha(image.pixel(90, 60)), 0) << "the guide line";
  EXPECT_EQ(qAlpha(image.pixel(60, 60)), 0);
}

TEST(SelectionHandles, NothingAtZeroZoom) {
  const QImage image = paint({{40, 40, 0}, {50, 50, 4}}, {}, 0);
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
  }
}

}  // namespace
}  // namespace marvokel::editor
