// The painted pieces of the sheet: gradient direction and defaults, frame
// miniatures in their table colours, and slider rows that never echo.
#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/editor/wallpaper_sheet/SliderRow.h"

#include <gtest/gtest.h>

#include <QSlider>

#include "app/theme/Theme.h"
#include "support/QtApp.h"

namespace marvokel::wallpaper_sheet {
namespace {

TEST(SheetPainters, CssAnglesRunTheGradientAcrossTheWholeBox) {
  struct Case {
    double angle;
    QPointF start, end;
  };
  const QRectF box(0, 0, 100, 50);
  const std::vector<Case> cases = {
      {0, {50, 50}, {50, 0}},     // to top
      {90, {0, 25}, {100, 25}},   // to right
      {180, {50, 0}, {50, 50}},   // to bottom
      {270, {100, 25}, {0, 25}},  // to left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const auto gradient = css_linear_gradient(box, c.angle, Qt::red, Qt::blue);
    EXPECT_NEAR(gradient.start().x(), c.start.x(), 1e-9);
    EXPECT_NEAR(gradient.start().y(), c.start.y(), 1e-9);
    EXPECT_NEAR(gradient.finalStop().x(), c.end.x(), 1e-9);
    EXPECT_NEAR(gradient.finalStop().y(), c.end.y(), 1e-9);
  }
  // 45 degrees on a square reaches the far corner.
  const auto diagonal = css_linear_gradient(QRectF(0, 0, 10, 10), 45, Qt::red, Qt::blue);
  EXPECT_NEAR(diagonal.start().x(), 0, 1e-9);
  EXPECT_NEAR(diagonal.start().y(), 10, 1e-9);
  EXPECT_NEAR(diagonal.finalStop().x(), 10, 1e-9);
  EXPECT_NEAR(diagonal.finalStop().y(), 0, 1e-9);
}

TEST(SheetPainters, GradientEndsDefaultToBlackAndWhiteAndUseFirstAndLast) {
  EXPECT_EQ(gradient_start({}), QColor(0, 0, 0));
  EXPECT_EQ(gradient_end({}), QColor(255, 255, 255));
  const std::vector<std::string> colors{"#ff0000", "not a colour", "#0000ff"};
  EXPECT_EQ(gradient_start(colors), QColor(255, 0, 0));
  EXPECT_EQ(gradient_end(colors), QColor(0, 0, 255));
  // A text that does not parse paints opaque black.
  EXPECT_EQ(gradient_start({"not a colour"}), QColor(0, 0, 0));
}

TEST(SheetPainters, FrameMiniaturesPaintTheirTableColours) {
  test::qt_app();
  for (const auto& style : kFrameStyles) {
    if (style.value == "none") continue;
    SCOPED_TRACE(std::string(style.value));
    FrameMiniature miniature(style, Qt::gray, Qt::gray);
    const QImage picture = miniature.grab().toImage();
    // Inside the title bar, away from dots and glyphs; inside the body.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 4).name(),
              QColor(QString::fromLatin1(style.title_bar.data(), qsizetype(style.title_bar.size()))).name());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 6).name(),
              QColor(QString::fromLatin1(style.body.data(), qsizetype(style.body.size()))).name());
  }
}

TEST(SheetPainters, SliderRowsReportUserMovesButNotRenders) {
  test::qt_app();
  std::vector<double> sent;
  SliderRow row("wallpaper-padding", "Padding", 300, theme::current_palette(theme::ThemeContext{}),
                [&](double value) { sent.push_back(value); });
  row.set_value(12.5);
  EXPECT_EQ(row.value_text(), "13");
  EXPECT_EQ(row.slider()->value(), 13);
  EXPECT_TRUE(sent.empty());
  row.slider()->setValue(40);
  EXPECT_EQ(sent, std::vector<double>{40});
  EXPECT_EQ(row.value_text(), "40");
  row.set_value(-2.5);  // rounds away from zero, then clamps to the range
  EXPECT_EQ(row.value_text(), "-3");
  EXPECT_EQ(row.slider()->value(), 0);
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace marvokel::wallpaper_sheet
