// The preview on the test desktop's X display: placed in the work area of
// the primary display, and its picture saved for people to look at
// (build/artifacts/preview.png).
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include "app/system/native/Screens.h"
#include "app/windows/preview/PreviewGeometry.h"
#include "app/windows/preview/PreviewTestApp.h"

namespace marvokel::preview {
namespace {

const std::filesystem::path kArtifacts = MARVOKEL_ARTIFACTS_DIR;

TEST(PreviewDesktop, CardsShowTheirPicturesInTheCornerOfThePrimaryDisplay) {
  PreviewApp app(Platform::Desktop);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test desktop's X display";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto displays = native::displays();
  ASSERT_FALSE(displays.empty());

  // A gradient so the crop and the backdrop blur show.
  QImage gradient(1600, 900, QImage::Format_RGBA8888);
  {
    QPainter painter(&gradient);
    QLinearGradient fill(0, 0, 1600, 900);
    fill.setColorAt(0, QColor(255, 94, 58));
    fill.setColorAt(1, QColor(62, 84, 255));
    painter.fillRect(gradient.rect(), fill);
    painter.setPen(QPen(Qt::white, 30));
    painter.drawEllipse(QPointF(800, 450), 300, 300);
  }
  ASSERT_TRUE(gradient.save(QString::fromStdString((app.tree / "gradient.png").string())));
  CapturePreviewWindow::open(app.context, app.tree / "gradient.png");
  CapturePreviewWindow::open(app.context, app.image("plain.png", {800, 600}, QColor(30, 170, 120)));
  auto [sender, receiver] = thread::make_one_shot();
  CapturePreviewWindow::open(app.context, app.tree / "gradient.png", std::move(receiver));
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);

  const auto expected = preview::place_window(displays, std::nullopt, PreviewCorner::BottomRight, 3);
  EXPECT_EQ(window->geometry(), expected.bounds.toRect());
  ASSERT_TRUE(test::waitUntil([&] {
    return std::all_of(window->cards().begin(), window->cards().end(),
                       [](const auto& c) { return !c.thumbnail_loading && c.thumbnail; });
  }));
  ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  EXPECT_FALSE(window->occluded());

  // The middle card hovered, its controls showing.
  window->advance(Clock::now() + std::chrono::seconds(1));
  const auto middle = window->cards()[1].id;
  const QPointF at = window->card_rect(middle)->center();
  QEnterEvent enter(at, at, window->mapToGlobal(at));
  QCoreApplication::sendEvent(window, &enter);
  // The emphasis grows from the first frame after the pointer came.
  window->advance(Clock::now());
  window->advance(Clock::now() + std::chrono::seconds(1));
  EXPECT_EQ(window->card(middle)->emphasis, 1);

  // A grab paints at the real time: the cards' fade-in must be over by then.
  ASSERT_TRUE(test::waitUntil([&] {
    return std::all_of(window->cards().begin(), window->cards().end(),
                       [](const auto& c) { return Clock::now() - c.created >= kAppearDuration; });
  }));
  const QImage picture = window->grab().toImage();
  std::filesystem::create_directories(kArtifacts);
  ASSERT_TRUE(picture.save(QString::fromStdString((kArtifacts / "preview.png").string())));
  // The newest card (top slot) shows the gradient's middle: the white ring.
  const QRectF newest = *window->card_rect(window->cards()[2].id);
  EXPECT_EQ(picture.size(), window->size() * picture.devicePixelRatio());
  const QColor centre = picture.pixelColor((newest.center() * picture.devicePixelRatio()).toPoint());
  EXPECT_GT(centre.alpha(), 200) << "the card is drawn opaque";
}

}  // namespace
}  // namespace marvokel::preview
