#include "daemon/desktop/DesktopHelperModule.h"

#include <QPainter>

#include "daemon/capture/ImageConversion.h"
#include "platform/DesktopPicture.h"
#include "platform/ScreenGrab.h"
#include "platform/WindowStacking.h"

namespace marvokel::daemon {

DesktopCoverWindow::DesktopCoverWindow(const QRect& frame, std::optional<QImage> picture)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      picture_(std::move(picture)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(frame);
  const auto window = static_cast<std::uint32_t>(winId());
  platform::presetWindowStates(window, {platform::WindowState::below, platform::WindowState::sticky,
                                        platform::WindowState::skipTaskbar, platform::WindowState::skipPager});
}

void DesktopCoverWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (picture_) {
    // Stretched on both axes to the window, as the picture was taken at the display's size.
    painter.drawImage(rect(), *picture_);
  } else {
    painter.fillRect(rect(), palette().window());
  }
}

DesktopHelperModule::DesktopHelperModule(LineWriter& out, PictureSource picture)
    : ContractModule(out), picture_(std::move(picture)) {}

std::optional<QImage> DesktopHelperModule::systemPicture(const platform::Display& display) {
  if (auto picture = platform::desktopPicture(display.frame)) return toQImage(*picture);
  // Without a desktop picture: the screen as it is, icons and windows included.
  if (auto grab = platform::grabScreen(display.frame)) return toQImage(*grab);
  return std::nullopt;
}

void DesktopHelperModule::handleMethod(Method method, const std::optional<protocol::Params>&,
                                       const std::string& requestId) {
  switch (method) {
    case Method::hide:
      handleHide(requestId);
      return;
    case Method::show:
      handleShow(requestId);
      return;
  }
}

void DesktopHelperModule::handleHide(const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId] {
        createOverlays();
        respond(requestId, json::Json{{"hidden", true}});
      },
      Qt::QueuedConnection);
}

void DesktopHelperModule::handleShow(const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId] {
        removeOverlays();
        respond(requestId, json::Json{{"hidden", false}});
      },
      Qt::QueuedConnection);
}

void DesktopHelperModule::removeOverlays() {
  for (auto& window : overlayWindows_) window->hide();
  overlayWindows_.clear();
}

void DesktopHelperModule::createOverlays() {
  removeOverlays();
  for (const platform::Display& display : platform::listDisplays()) {
    const QRect frame(display.frame.x, display.frame.y, display.frame.width, display.frame.height);
    auto window = std::make_unique<DesktopCoverWindow>(frame, picture_(display));
    window->show();
    platform::stackAboveDesktop(static_cast<std::uint32_t>(window->winId()));
    overlayWindows_.push_back(std::move(window));
  }
}

}  // namespace marvokel::daemon
