#include "app/ui/confirmation/ConfirmationWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/theme/Fonts.h"
#include "app/ui/primitives/TextStyles.h"

namespace marvokel::confirmation {

ConfirmationWindow::ConfirmationWindow(const QString& base_id, ConfirmationView view, const theme::Palette& palette,
                                       const theme::ThemeProvider& provider)
    : QWidget(nullptr), base_id_(base_id), view_(std::move(view)), layer_(new ConfirmationLayer(this, base_id, provider)) {
  setObjectName(base_id + "-window");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(view_.title);
  theme::geist_font(this);
  QPalette p = this->palette();
  p.setColor(QPalette::Window, palette.qcolor(theme::Palette::kBackground));
  setPalette(p);
  setAutoFillBackground(true);
  primitives::set_text_color(this, palette[theme::Palette::kText]);
  resize(kWindowWidth, kWindowHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - QPoint(kWindowWidth / 2, kWindowHeight / 2));
  }
  render();
}

void ConfirmationWindow::render() { layer_->render(view_); }

void ConfirmationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render();
}

}  // namespace marvokel::confirmation
