#include "app/editor/canvas/EditorCanvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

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
  std::vector<QRectF> recorded;
  canvas.set_bounds_recorder([&](QRectF bounds) { recorded.push_back(bounds); });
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
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), *bounds);
  const auto reports = recorded.size();
  grab();
  EXPECT_EQ(recorded.size(), reports) << "unchanged bounds are not reported again";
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

TEST_F(CanvasFixture, AnnotationsAndRedactionsPaintOverTheImage) {
  auto state = state_with_image(100, 50, 2);  // box (100, 100) to (300, 200)
  state.annotations = {
      Annotation::Rectangle{"r", 60, 10, 30, 30, "#00ff00", 4, std::nullopt},
      Annotation::Redact{"b", 5, 5, 20, 20, "blackout", 5},
  };
  canvas.set_state(state);
  QImage shot = grab();
  // The rectangle's left edge at image x 60 → window x 220; its inside stays clear.
  EXPECT_EQ(QColor(shot.pixel(220, 150)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(shot.pixel(250, 150)), QColor(0, 0, 255));
  // The blackout covers the red beneath it.
  EXPECT_EQ(QColor(shot.pixel(130, 130)), QColor(0, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(160, 180)), QColor(255, 0, 0));
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  shot.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/canvas.png"));

  // A pixelate redaction across the red/blue edge mixes what is beneath.
  state.annotations = {Annotation::Redact{"p", 40, 10, 20, 20, "pixelate", 10}};
  canvas.set_state(state);
  shot = grab();
  const QColor mixed(shot.pixel(200, 140));
  EXPECT_NE(mixed, QColor(255, 0, 0));
  EXPECT_NE(mixed, QColor(0, 0, 255));

  // The one selected annotation shows its handles, in window points at any zoom.
  state.annotations = {Annotation::Rectangle{"r", 60, 10, 30, 30, "#00ff00", 4, std::nullopt}};
  state.selected_ids = {"r"};
  canvas.set_state(state);
  shot = grab();
  EXPECT_EQ(QColor(shot.pixel(220, 120)), QColor(255, 255, 255)) << "corner handle filled with the foreground";
  EXPECT_EQ(QColor(shot.pixel(220 - 6, 120)), QColor(0, 120, 255)) << "and outlined in the selection colour";
}

// How much of a selection-coloured line is painted within `band` window
// pixels of `radius` about `centre`, within 20 degrees of the four axes (the
// handles sit on the diagonals): each pixel's share of the change from
// `before` to `after`, summed, so a ring's result is its length there times
// its width.
double ring_ink(const QImage& before, const QImage& after, QColor selection, QPointF centre, double radius,
                double band) {
  double ink = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      const double dx = x + 0.5 - centre.x(), dy = y + 0.5 - centre.y();
      if (std::abs(std::hypot(dx, dy) - radius) > band) continue;
      const double degrees = std::fmod(std::atan2(std::abs(dy), std::abs(dx)) * 180 / M_PI, 90.0);
      if (degrees > 20 && degrees < 70) continue;
      const QColor b(before.pixel(x, y)), a(after.pixel(x, y));
      const int channels[3][3] = {{b.red(), a.red(), selection.red()},
                                  {b.green(), a.green(), selection.green()},
                                  {b.blue(), a.blue(), selection.blue()}};
      double share = 0;
      int reach = 0;
      for (const auto& c : channels) {
        if (std::abs(c[2] - c[0]) > reach) {
          reach = std::abs(c[2] - c[0]);
          share = double(c[1] - c[0]) / (c[2] - c[0]);
        }
      }
      ink += std::clamp(share, 0.0, 1.0);
    }
  }
  return ink;
}

TEST_F(CanvasFixture, ASelectedCircleIsRingedThreeUnitsWideEvenWhenThatIsBelowAPixel) {
  // At zoom 0.2 the ring is 0.6 window pixels wide; a floor of one pixel
  // would paint it 1 wide. The circle itself is invisible, so only the ring
  // and the handles change between the two pictures.
  auto state = state_with_image(1000, 1000, 0.2f);
  state.annotations = {Annotation::Circle{"c", 500, 500, 150, "rgba(0,0,0,0)", 2, std::nullopt}};
  canvas.set_state(state);
  const QImage plain = grab();
  state.selected_ids = {"c"};
  canvas.set_state(state);
  const QImage selected = grab();
  selected.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/canvas-selected-circle-small-zoom.png"));
  // The image box is centred, so the circle's centre is the stage's middle.
  const QPointF centre(200, 150);
  const double radius = (150 + 2 / 2.0 + 1.5) * 0.2;
  const double length = 2 * M_PI * radius * (160.0 / 360.0);
  // The width the ring is seen with; antialiasing makes any line read a
  // little thinner than it is (a 1 pixel ring reads about 0.77).
  const double seen = ring_ink(plain, selected, test_colors().selection, centre, radius, 2.5) / length;
  EXPECT_GT(seen, 0.25) << "the ring is missing";
  EXPECT_LT(seen, 0.62) << "the ring is drawn a whole pixel wide instead of 3 units at this zoom";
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
