// Pin windows on the offscreen platform: size, cascade, image conversion,
// loading errors, and what closing leads back to.
#include "app/windows/pin/PinWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/editor/window/EditorWindow.h"
#include "app/intents/RecordingActions.h"
#include "app/state/AppContext.h"
#include "app/windows/pin/PinGeometry.h"
#include "support/CommandOutput.h"
#include "support/ExifPhoto.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/TempTree.h"

namespace marvokel::pin {
namespace {

TEST(PinGeometry, FitsIntoTwoHundredByOneFortyWithoutEnlargingOrGoingBelowTheMinimum) {
  struct Case {
    const char* name;
    QSizeF image;
    QSizeF visible;
    QSizeF size;
    bool exact;
  };
  const std::vector<Case> cases = {
      // 1000x500 pixels at scale 2 are 500x250 points: scaled by 0.4.
      {"scaled down", {500, 250}, {1440, 875}, {200, 100}, true},
      {"kept, never enlarged", {100, 80}, {1920, 1080}, {100, 80}, true},
      {"wide: height raised to 48", {2000, 40}, {1920, 1080}, {200, 48}, false},
      {"tall", {40, 2000}, {1920, 1080}, {48, 140}, false},
      {"empty image counts as 1x1", {0, 0}, {1920, 1080}, {48, 48}, false},
      {"display smaller than the caps", {500, 500}, {30, 20}, {30, 20}, false},
      {"floor of the scaled size", {333, 100}, {1920, 1080}, {200, 60}, true},
  };
  for (const auto& c : cases) {
    const FitSize fit = fit_size(c.image, c.visible);
    EXPECT_EQ(fit.size, c.size) << c.name;
    EXPECT_EQ(fit.exact, c.exact) << c.name;
  }
  EXPECT_EQ(minimum_size({1920, 1080}), QSizeF(48, 48));
  EXPECT_EQ(minimum_size({30, 20}), QSizeF(30, 20));
}

TEST(PinGeometry, EachFurtherPinOpensThirtyPointsFurtherLeftAndDown) {
  const QRectF visible(100, 30, 1440, 875);
  EXPECT_EQ(cascade_position(visible, {200, 100}, 0), QPointF(100 + 1216, 30 + 24));
  EXPECT_EQ(cascade_position(visible, {200, 100}, 1), QPointF(100 + 1186, 30 + 54));
  EXPECT_EQ(cascade_position(visible, {200, 100}, 2), QPointF(100 + 1156, 30 + 84));
  // Far down the cascade the x offset stops at the frame's left edge.
  EXPECT_EQ(cascade_position(visible, {200, 100}, 100).x(), 100);
}

TEST(PinImage, RedAndBlueAreSwappedInWholePixelsOnly) {
  std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  swap_red_blue(bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 9, 10}));

  QImage rgba(3, 1, QImage::Format_RGBA8888);
  rgba.setPixelColor(0, 0, QColor(255, 0, 0, 255));
  rgba.setPixelColor(1, 0, QColor(0, 0, 255, 128));
  rgba.setPixelColor(2, 0, QColor(10, 20, 30, 0));
  const QImage display = image_from_pixels(rgba);
  EXPECT_EQ(display.format(), QImage::Format_ARGB32) << "straight-alpha BGRA";
  EXPECT_EQ(display.pixel(0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(display.pixel(1, 0), qRgba(0, 0, 255, 128)) << "alpha is not premultiplied";
  EXPECT_EQ(display.pixel(2, 0), qRgba(10, 20, 30, 0));
}

TEST(PinImage, LoadingErrorsNameThePath) {
  test::qt_app();
  test::TempTree tree;
  tree.add({"empty.png"});
  const auto missing = load_pin_image(tree / "missing.png");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with((tree / "missing.png").string() + ": ")) << missing.error();
  const auto empty = load_pin_image(tree / "empty.png");
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().starts_with((tree / "empty.png").string() + ": ")) << empty.error();

  QImage picture(20, 10, QImage::Format_RGBA8888);
  picture.fill(QColor(200, 100, 50));
  ASSERT_TRUE(picture.save(QString::fromStdString((tree / "ok.png").string())));
  const auto loaded = load_pin_image(tree / "ok.png");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->size(), QSize(20, 10));
  EXPECT_EQ(loaded->pixel(5, 5), qRgba(200, 100, 50, 255));
}

// Pins without an X display: placed as on a 1920x1080 display at scale 1.
struct PinApp {
  state::AppContext context;
  test::RecordingActions actions{context};
  PinApp() {
    ::unsetenv("DISPLAY");
    test::qt_app();
  }
  ~PinApp() {
    for (auto* pin : PinWindow::open_pins()) delete pin;
  }
};

QImage solid(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(30, 160, 90));
  return image;
}

TEST(PinWindowOffscreen, OpensAtTheImageSizeInTheTopRightCornerAndCascades) {
  PinApp app;
  ASSERT_TRUE(PinWindow::open(app.context, solid(1000, 500), std::nullopt));
  ASSERT_TRUE(PinWindow::open(app.context, solid(100, 80), std::nullopt));
  auto pins = PinWindow::open_pins();
  ASSERT_EQ(pins.size(), 2u);
  if (pins[0]->width() != 200) std::swap(pins[0], pins[1]);
  EXPECT_EQ(pins[0]->geometry(), QRect(1920 - 200 - 24, 24, 200, 100));
  EXPECT_EQ(pins[1]->geometry(), QRect(1920 - 100 - 24 - 30, 54, 100, 80));
  EXPECT_EQ(pins[0]->windowTitle(), "Marvokel pinned screenshot");
  EXPECT_EQ(pins[0]->minimumSize(), QSize(48, 48));
  EXPECT_TRUE(pins[0]->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(pins[0]->windowFlags() & Qt::FramelessWindowHint);
}

TEST(PinWindowOffscreen, TheCloseButtonShowsWhileHoveredAndClosingReturnsToTheEditorOnce) {
  PinApp app;
  ASSERT_TRUE(PinWindow::open(app.context, solid(400, 300), ReturnTarget{"/shots/a.png", std::nullopt}));
  ASSERT_TRUE(PinWindow::open(app.context, solid(400, 300), std::nullopt));
  auto pins = PinWindow::open_pins();
  ASSERT_EQ(pins.size(), 2u);
  if (!pins[0]->has_return_target()) std::swap(pins[0], pins[1]);
  PinWindow* from_editor = pins[0];
  PinWindow* from_path = pins[1];
  EXPECT_FALSE(from_editor->hovered());

  const QPointF button = QRectF(from_editor->close_button_rect()).center();
  // Not hovered: a press on the button's place is a press on the image.
  QMouseEvent early(QEvent::MouseButtonPress, button, from_editor->mapToGlobal(button), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(from_editor, &early);
  EXPECT_EQ(PinWindow::open_pins().size(), 2u);

  QEnterEvent enter(button, button, from_editor->mapToGlobal(button));
  QCoreApplication::sendEvent(from_editor, &enter);
  EXPECT_TRUE(from_editor->hovered());
  EXPECT_EQ(from_editor->close_button_rect(), QRect(from_editor->width() - 30, 6, 24, 24));
  QMouseEvent press(QEvent::MouseButtonPress, button, from_editor->mapToGlobal(button), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(from_editor, &press);
  // The first pin brought the app forward, as the first window with a Dock icon does.
  EXPECT_EQ(app.actions.calls, (std::vector<std::string>{"activate", "image /shots/a.png activate"}));
  ASSERT_TRUE(test::run_until([] { return PinWindow::open_pins().size() == 1; }));

  // Closed by the window manager: no return target, nothing opens.
  from_path->close();
  ASSERT_TRUE(test::run_until([] { return PinWindow::open_pins().empty(); }));
  EXPECT_EQ(app.actions.calls.size(), 2u);
}

TEST(PinWindowOffscreen, ReturningReopensTheEditorWithTheDocumentThePinWasMadeFrom) {
  PinApp app;
  app.context.theme.init_provider();
  test::TempTree tree;
  // No history entry holds this image: the pin is the only keeper of its document.
  const std::filesystem::path file = tree / "unlisted.png";
  ASSERT_TRUE(solid(120, 80).save(QString::fromStdString(file.string())));
  const json::Json document = json::Json::parse(
      R"({"annotations":[{"type":"rectangle","id":"ann-9","x":10,"y":10,"width":50,"height":40,"stroke":"#FF3B30","strokeWidth":3}],"layers":[]})");
  ASSERT_TRUE(PinWindow::open(app.context, solid(400, 300), ReturnTarget{file, document}));
  ASSERT_EQ(PinWindow::open_pins().size(), 1u);
  PinWindow::open_pins().front()->close_pin();

  editor::EditorWindow* reopened = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<editor::EditorWindow*>(top); e && e->isVisible()) reopened = e;
    return reopened != nullptr;
  }));
  EXPECT_EQ(reopened->state().path, file.string());
  ASSERT_EQ(reopened->state().annotations().size(), 1u);
  EXPECT_EQ(reopened->state().annotations()[0].id(), "ann-9");
  // The pin, then the editor opened once the pin had gone, each came forward
  // as the only window with a Dock icon; the path alone was not used.
  EXPECT_EQ(app.actions.calls, (std::vector<std::string>{"activate", "activate"}));
  reopened->close();
  EXPECT_TRUE(test::run_until([] { return PinWindow::open_pins().empty(); }));
}

TEST(PinWindowOffscreen, OpenForPathLoadsInTheBackgroundAndOpensThePin) {
  PinApp app;
  test::TempTree tree;
  QImage picture(300, 150, QImage::Format_RGBA8888);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString((tree / "pin.png").string())));
  PinWindow::open_for_path(app.context, tree / "pin.png");
  EXPECT_TRUE(PinWindow::open_pins().empty()) << "deferred to the event loop";
  ASSERT_TRUE(test::run_until([] { return PinWindow::open_pins().size() == 1; }));
  const auto* pin = PinWindow::open_pins().front();
  EXPECT_EQ(pin->size(), QSize(200, 100));
  EXPECT_EQ(pin->image().pixel(10, 10), qRgba(0, 0, 255, 255));
  EXPECT_FALSE(pin->has_return_target());
}

// A phone photo (orientation 6: stored on its side) is pinned upright, as
// the editor and image viewers show it.
TEST(PinWindowOffscreen, APhonePhotoIsPinnedUpright) {
  PinApp app;
  test::TempTree tree;
  ASSERT_EQ(test::command_output("convert logo: -resize '240x160!' png24:" + (tree / "upright.png").string()).status, 0);
  const QImage upright = QImage(QString::fromStdString((tree / "upright.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(upright.size(), QSize(240, 160));
  ASSERT_TRUE(test::write_camera_photo(tree / "phone.jpg", upright, 6));
  PinWindow::open_for_path(app.context, tree / "phone.jpg");
  ASSERT_TRUE(test::run_until([] { return PinWindow::open_pins().size() == 1; }));
  auto* pin = PinWindow::open_pins().front();
  EXPECT_EQ(pin->width(), 200);
  EXPECT_LT(pin->height(), 140) << "lying, as the upright photo does";
  const QImage pinned = pin->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(pinned.size(), upright.size());
  EXPECT_LT(test::mean_difference(pinned, upright), 4.0);
  pin->show();
  QCoreApplication::processEvents();
  std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(pin->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/pin-phone-photo.png"));
}

}  // namespace
}  // namespace marvokel::pin
