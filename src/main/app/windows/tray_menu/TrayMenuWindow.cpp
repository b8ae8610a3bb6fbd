#include "app/windows/tray_menu/TrayMenuWindow.h"

#include <QEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "app/system/native/NativeWindow.h"
#include "app/ui/menu/MenuView.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/tray_menu/TrayMenuRows.h"

namespace marvokel::tray_menu {

TrayMenuWindow::TrayMenuWindow(const std::vector<menu::MenuItem>& rows, int max_height,
                               const theme::ThemeProvider& provider, TrayMenuTimings timings, Hooks hooks)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      timings_(timings),
      hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("Marvokel tray menu"));
  setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TrayMenuWindow> self(this);
  view_ = menu::new_item_entry(
      rows,
      [self] {
        if (self) self->dismiss();
      },
      max_height, provider, this);
  view_->set_on_escape([self] {
    if (self) self->dismiss();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFixedWidth(static_cast<int>(kMenuWidth));
  view_->setFocus();
}

void TrayMenuWindow::dismiss() {
  if (state_ != State::Open && state_ != State::Active) return;
  state_ = State::Closing;
  dismissed_ = true;
  if (hooks_.quitting && hooks_.quitting()) {
    close_now();
    return;
  }
  // Fades out until the close (a compositing desktop shows the fade).
  auto* fade = new QVariantAnimation(this);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setDuration(static_cast<int>(timings_.close_after_frame.count()));
  connect(fade, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& opacity) { setWindowOpacity(opacity.toDouble()); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  update();
  QPointer<TrayMenuWindow> self(this);
  QTimer::singleShot(0, this, [self, after = timings_.close_after_frame] {
    QTimer::singleShot(after, self, [self] {
      if (self) self->scheduled_close();
    });
  });
  QTimer::singleShot(timings_.close_fallback, this, [self] {
    if (self) self->scheduled_close();
  });
}

void TrayMenuWindow::scheduled_close() {
  const auto registered = registry::window_handle(registry::WindowKind::TrayMenu);
  if (!registered || registered->window() != this || state_ != State::Closing) return;
  close_now();
}

void TrayMenuWindow::close_now() {
  state_ = State::Closed;
  native::set_animation_behavior(this);
  native::hide_window(this);
  if (const auto registered = registry::window_handle(registry::WindowKind::TrayMenu);
      registered && registered->window() == this)
    registry::remove_window(registry::WindowKind::TrayMenu);
  deleteLater();
}

void TrayMenuWindow::activation_changed(bool active) {
  if (active) {
    if (state_ == State::Open) state_ = State::Active;
    return;
  }
  if (state_ != State::Active) return;
  if (hooks_.focus_lost) hooks_.focus_lost();
  dismiss();
}

void TrayMenuWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) activation_changed(isActiveWindow());
}

void TrayMenuWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (state_ == State::Closing || !view_) return;
  // The list's own measure wins over the estimate the window was opened with.
  const int measured = view_->sizeHint().height();
  if (measured != height()) resize(width(), measured);
}

}  // namespace marvokel::tray_menu
