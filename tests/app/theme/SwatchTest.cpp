#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>

#include "app/theme/color/Swatch.h"
#include "support/QtApp.h"

namespace marvokel::color {
namespace {

class Swatches : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
};

QImage render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

TEST_F(Swatches, SquareOfTheColourWithAGreyOutline) {
  std::unique_ptr<Swatch> square(swatch_from_text(" #3b82f6 "));
  EXPECT_EQ(square->size(), QSize(12, 12));
  const QImage image = render(*square);
  EXPECT_EQ(image.pixelColor(6, 6), QColor(0x3b, 0x82, 0xf6));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(0x3b, 0x82, 0xf6));
  for (const QPoint edge : {QPoint(0, 0), QPoint(11, 5), QPoint(5, 11), QPoint(0, 11)}) {
    EXPECT_EQ(image.pixelColor(edge), QColor(0xd1, 0xd5, 0xdb)) << edge.x() << "," << edge.y();
  }
}

TEST_F(Swatches, RowShowsTheSwatchOnlyWhenAColourIsGiven) {
  std::unique_ptr<QWidget> with(swatch_row(hex_to_toolkit("#ff0000"), "Red"));
  std::unique_ptr<QWidget> without(swatch_row(std::nullopt, "None"));
  EXPECT_EQ(with->findChildren<Swatch*>().size(), 1);
  EXPECT_EQ(without->findChildren<Swatch*>().size(), 0);
  auto* label = with->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Red");
  EXPECT_EQ(label->font().pixelSize(), 12);
  EXPECT_EQ(with->layout()->spacing(), 8);
  EXPECT_EQ(with->findChild<Swatch*>()->color(), hex_to_toolkit("#ff0000"));
}

}  // namespace
}  // namespace marvokel::color
