#include "app/editor/canvas/EditorCanvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "support/QtApp.h"

namespace marvokel::editor {
namespace {

CanvasColors test_colors() {
  return CanvasColors{QColor(20, 20, 20), QColor(200, 200, 200), QColor(210, 210, 210), QColor(0, 120, 255),
                      QColor(255, 255, 255)};
}

// Left half red, right half blue, so a mirrored or shifted draw shows.
QImage halves(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(255, 0, 0));
  QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, QColor(0, 0, 255));
  return image;
}

struct CanvasFixture : testing::Test {
  CanvasFixture() {
    canvas.set_colors(test_colors());
    canvas.resize(400, 300);
  }
  QImage grab() {
    canvas.show();
    return canvas.stage()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  EditorCanvasState state_with_image(int w, int h, float zoom) {
    EditorCanvasState state;
    state.image = ui_image::make_ui_image(halves(w, h));
    state.image_width = float(w);
    state.image_height = float(h);
    state.zoom = zoom;
    return state;
  }
  QApplication& app = test::qt_app();
  EditorCanvas canvas;
};

TEST_F(CanvasFixture, PaintsTheImageCentredAtTheZoom) {
  canvas.set_state(state_with_image(100, 50, 2));
  const QImage shot = grab();
  ASSERT_EQ(shot.size(), QSize(400, 300));
  // The box is 200 x 100 centred: (100, 100) to (300, 200).
  EXPECT_EQ(QColor(shot.pixel(105, 150)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(195, 150)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(205, 150)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(shot.pixel(295, 105)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(20, 20, 20));
  EXPECT_EQ(QColor(shot.pixel(350, 150)), QColor(20, 20, 20));

  const auto bounds = canvas.image_bounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->size(), QSizeF(200, 100));
  EXPECT_EQ(bounds->topLeft(), canvas.stage()->mapTo(canvas.window(), QPoint(100, 100)));

  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  shot.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/canvas.png"));
}

TEST_F(CanvasFixture, ContentLargerThanTheViewScrolls) {
  canvas.set_state(state_with_image(100, 50, 8));  // 800 x 400
  canvas.show();
  EXPECT_EQ(canvas.stage()->size(), QSize(800, 400));
  EXPECT_TRUE(canvas.horizontalScrollBar()->maximum() > 0);
  const QImage shot = canvas.stage()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(797, 397)), QColor(0, 0, 255));
}

TEST_F(CanvasFixture, TiledImagePaintsEveryTile) {
  auto state = state_with_image(20000, 300, 0.02f);  // 400 x 6
  state.image_tiles = image_tiles::split_tiles(state.image->pixels);
  ASSERT_EQ(state.image_tiles.size(), 3u);
  state.image = nullptr;
  canvas.set_state(std::move(state));
  const QImage shot = grab();
  EXPECT_EQ(QColor(shot.pixel(10, 150)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(190, 150)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(390, 150)), QColor(0, 0, 255));
}

TEST_F(CanvasFixture, MarqueeAndCropOverlayDrawOverTheImage) {
  auto state = state_with_image(100, 50, 2);
  state.marquee = QRectF(10, 10, 20, 10);  // window (120, 120) to (160, 140)
  canvas.set_state(state);
  QImage shot = grab();
  EXPECT_EQ(QColor(shot.pixel(120, 130)), QColor(0, 120, 255));  // border
  const QColor inside = shot.pixel(140, 130);
  EXPECT_NE(inside, QColor(255, 0, 0));  // tinted by the fill
  EXPECT_GT(inside.red(), 200);

  state.marquee.reset();
  state.crop = CropState{true, 50, 0, 25, 50};  // window (200, 100) to (250, 200)
  canvas.set_state(state);
  shot = grab();
  EXPECT_EQ(QColor(shot.pixel(150, 150)), QColor(127, 0, 0));  // dimmed to half, left of the crop
  EXPECT_EQ(QColor(shot.pixel(225, 150)), QColor(0, 0, 255));  // the crop itself stays clear
  EXPECT_EQ(QColor(shot.pixel(280, 150)), QColor(0, 0, 127));
}

TEST_F(CanvasFixture, PointerEventsReachTheWindowInWindowCoordinates) {
  canvas.set_state(state_with_image(100, 50, 2));
  canvas.show();
  std::vector<CanvasPointerEvent> downs;
  CanvasPointerHandlers handlers;
  handlers.down = [&](const CanvasPointerEvent& e) { downs.push_back(e); };
  canvas.set_pointer_handlers(handlers);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(110, 120), canvas.stage()->mapToGlobal(QPointF(110, 120)),
                    Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(canvas.stage(), &press);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].window_point, canvas.stage()->mapTo(canvas.window(), QPointF(110, 120)));
  EXPECT_EQ(downs[0].button, Qt::LeftButton);
  EXPECT_TRUE(downs[0].modifiers & Qt::ShiftModifier);
}

}  // namespace
}  // namespace marvokel::editor
