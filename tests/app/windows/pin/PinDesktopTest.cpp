// Pins on the test desktop's X display: the window manager is asked to keep
// the image's proportions; a picture is saved for review
// (build/artifacts/pin.png).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <filesystem>

#include "app/state/AppContext.h"
#include "app/system/native/AspectRatio.h"
#include "app/system/native/Screens.h"
#include "app/windows/pin/PinGeometry.h"
#include "app/windows/pin/PinWindow.h"
#include "support/TestDesktop.h"

namespace marvokel::pin {
namespace {

const std::filesystem::path kArtifacts = MARVOKEL_ARTIFACTS_DIR;

QImage checker(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  QPainter painter(&image);
  for (int y = 0; y < height; y += 50)
    for (int x = 0; x < width; x += 50)
      painter.fillRect(x, y, 50, 50, ((x + y) / 50) % 2 ? QColor(240, 200, 40) : QColor(40, 60, 200));
  return image;
}

TEST(PinDesktop, APinKeepsTheImagesProportionsUnlessItsSizeWasRaised) {
  test::ensureApplication();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test desktop's X display";
  state::AppContext context;
  const auto displays = native::displays();
  ASSERT_FALSE(displays.empty());
  const QRectF visible = native::visible_frame(displays.front());

  ASSERT_TRUE(PinWindow::open(context, checker(1000, 500), std::nullopt));
  ASSERT_EQ(PinWindow::open_pins().size(), 1u);
  PinWindow* wide = PinWindow::open_pins().front();
  EXPECT_EQ(wide->size(), QSize(200, 100));
  const auto hint = native::read_aspect_hint(wide);
  ASSERT_TRUE(hint) << "the proportions are asked for";
  EXPECT_EQ(static_cast<double>(hint->min_numerator) / hint->min_denominator, 2.0);
  EXPECT_EQ(hint->min_numerator, hint->max_numerator);
  EXPECT_EQ(hint->min_denominator, hint->max_denominator);

  // Placed where asked: 24 from the top-right of the work area (frameless,
  // so the window manager adds no decoration).
  ASSERT_TRUE(test::waitUntil([&] { return wide->windowHandle()->isExposed(); }));
  EXPECT_EQ(wide->geometry().topLeft(), cascade_position(visible, QSizeF(200, 100), 0).toPoint());
  QImage shot;
  ASSERT_TRUE(test::waitUntil([&] {
    shot = wide->screen()->grabWindow(wide->winId()).toImage();
    return !shot.isNull() && shot.pixelColor(5, 5) == QColor(40, 60, 200) &&
           shot.pixelColor(15, 5) == QColor(240, 200, 40);
  }));
  std::filesystem::create_directories(kArtifacts);
  ASSERT_TRUE(shot.save(QString::fromStdString((kArtifacts / "pin.png").string())));

  ASSERT_TRUE(PinWindow::open(context, checker(2000, 40), std::nullopt));
  auto pins = PinWindow::open_pins();
  ASSERT_EQ(pins.size(), 2u);
  PinWindow* raised = pins[0] == wide ? pins[1] : pins[0];
  EXPECT_EQ(raised->size(), QSize(200, 48));
  EXPECT_EQ(raised->geometry().topLeft(), cascade_position(visible, QSizeF(200, 48), 1).toPoint());
  EXPECT_FALSE(native::read_aspect_hint(raised)) << "a raised size keeps no aspect";
  for (auto* pin : PinWindow::open_pins()) pin->close_pin();
  ASSERT_TRUE(test::waitUntil([] { return PinWindow::open_pins().empty(); }));
}

}  // namespace
}  // namespace marvokel::pin
