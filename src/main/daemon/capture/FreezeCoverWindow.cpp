#include "daemon/capture/FreezeCoverWindow.h"

#include <QPainter>

#include "platform/WindowStacking.h"

namespace marvokel::daemon {

FreezeCoverWindow::FreezeCoverWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void FreezeCoverWindow::setPicture(const QRect& frame, QImage picture) {
  picture_ = std::move(picture);
  if (geometry() != frame) setGeometry(frame);
  update();
}

void FreezeCoverWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Scaled on both axes to fill the window, as the picture has the display's size.
  painter.drawImage(rect(), picture_);
}

void FreezeCoverWindow::removeNow() {
  if (testAttribute(Qt::WA_WState_Created)) platform::unmapNow(static_cast<std::uint32_t>(winId()));
  hide();
  picture_ = QImage();
}

}  // namespace marvokel::daemon
