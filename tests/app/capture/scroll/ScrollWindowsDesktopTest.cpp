// The three scroll-capture windows on the test desktop's real X display:
// their window numbers, input pass-through, buttons by phase, and the
// picture saved to build/artifacts/scroll-capture.png for people to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <filesystem>

#include "app/capture/scroll/ScrollCaptureUi.h"
#include "app/capture/scroll/ScrollPlacement.h"
#include "app/capture/scroll/ScrollWindows.h"
#include "app/theme/Appearance.h"
#include "app/theme/Fonts.h"
#include "app/theme/Theme.h"
#include "common/encoding/Base64.h"
#include "support/QtWait.h"
#include "support/TestDesktop.h"

namespace marvokel::scroll {
namespace {

const std::filesystem::path kArtifacts = MARVOKEL_ARTIFACTS_DIR;

std::string red_page_png() {
  QImage page(400, 1200, QImage::Format_RGBA8888);
  page.fill(QColor(220, 30, 30));
  QPainter painter(&page);
  for (int y = 0; y < 1200; y += 60) painter.fillRect(20, y + 10, 300, 12, QColor(255, 255, 255));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  page.save(&buffer, "PNG");
  return encoding::base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

TEST(ScrollWindowsDesktop, TheThreeWindowsOnTheDesktop) {
  test::ensureApplication();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "this test needs the test desktop's X display";
  (void)theme::register_fonts(std::filesystem::path(MARVOKEL_RESOURCE_DIR) / "fonts");
  std::filesystem::create_directories(kArtifacts);
  theme::ThemeContext theme;
  theme.init_provider();
  theme::install(theme, theme::kDark, "default");

  // Something under the windows, as a page being captured.
  QWidget page;
  page.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  QPalette p = page.palette();
  p.setColor(QPalette::Window, QColor(235, 235, 240));
  page.setPalette(p);
  page.setAutoFillBackground(true);
  page.setGeometry(0, 0, 900, 700);
  page.show();

  ScrollCaptureUi ui({});
  ui.offer_preview(red_page_png());
  ASSERT_TRUE(test::run_until([&] { return ui.preview().has_value(); }));
  ui.set_auto_scrolling(true);
  ui.set_cursor_outside(true);

  const QRectF screen = QGuiApplication::primaryScreen()->geometry();
  const QRectF selection(100, 100, 400, 300);
  const auto placement = place_scroll_windows(selection, screen, screen);
  ScrollWindowSet windows = open_scroll_windows(&ui, theme::current_palette(theme), placement, screen.topLeft());
  ASSERT_TRUE(windows.preview && windows.prompt && windows.control_bar);

  // Real X windows: three distinct numbers, and only the bar takes clicks.
  ASSERT_TRUE(windows.window_ids);
  EXPECT_EQ(windows.window_ids->size(), 3u);
  EXPECT_TRUE(windows.preview->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(windows.prompt->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_FALSE(windows.control_bar->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_EQ(windows.control_bar->size(), QSize(168, 52));
  EXPECT_EQ(windows.preview->geometry(), placement.preview.toRect());

  auto* prompt = static_cast<ScrollAreaPrompt*>(windows.prompt.data());
  EXPECT_TRUE(prompt->content_shown());
  auto* preview = static_cast<ScrollPreviewPanel*>(windows.preview.data());
  ASSERT_TRUE(preview->preview_box());
  EXPECT_EQ(preview->preview_box()->width(), 240);

  auto* bar = static_cast<ScrollControlBar*>(windows.control_bar.data());
  auto* toggle = bar->findChild<QAbstractButton*>(kToggleAutoScrollId);
  auto* done = bar->findChild<QAbstractButton*>(kDoneId);
  auto* cancel = bar->findChild<QAbstractButton*>(kCancelId);
  ASSERT_TRUE(toggle && done && cancel);
  EXPECT_EQ(bar->tooltip_text(kToggleAutoScrollId), "Stop auto-scroll");
  EXPECT_EQ(bar->tooltip_text(kDoneId), "Done (Enter)");
  EXPECT_EQ(bar->tooltip_text(kCancelId), "Cancel (Esc)");

  // The preview's red page shows on screen beside the selection.
  const QPoint in_preview = (placement.preview.topLeft() + screen.topLeft()).toPoint() +
                            QPoint(120, static_cast<int>(preview->preview_box()->center().y()));
  QImage picture;
  ASSERT_TRUE(test::waitUntil([&] {
    picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QColor c = picture.pixelColor(in_preview);
    return c.red() > 150 && c.green() < 120;
  })) << "the preview never showed";
  ASSERT_TRUE(picture.copy(0, 0, 900, 700).save(QString::fromStdString((kArtifacts / "scroll-capture.png").string())));

  // Finishing: Done busy and disabled, start/stop disabled, Cancel usable.
  ui.mark_finishing();
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_FALSE(done->isEnabled());
  EXPECT_TRUE(cancel->isEnabled());
  EXPECT_NE(done->findChild<QWidget*>(kProgressId), nullptr);
  EXPECT_EQ(bar->tooltip_text(kDoneId), QString::fromUtf8("Finishing…"));
  EXPECT_FALSE(prompt->content_shown());
  ui.mark_retry();
  EXPECT_TRUE(done->isEnabled());
  EXPECT_EQ(bar->tooltip_text(kDoneId), "Retry");
  // Cancelling: everything disabled, Cancel busy.
  ui.mark_cancelling();
  EXPECT_FALSE(done->isEnabled());
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_NE(cancel->findChild<QWidget*>(kProgressId), nullptr);
  EXPECT_EQ(bar->tooltip_text(kCancelId), QString::fromUtf8("Canceling…"));

  close_scroll_windows();
  EXPECT_TRUE(test::run_until([&] { return !windows.preview && !windows.prompt && !windows.control_bar; }));
}

}  // namespace
}  // namespace marvokel::scroll
