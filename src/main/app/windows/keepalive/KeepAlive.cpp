#include "app/windows/keepalive/KeepAlive.h"

#include <QWindow>

namespace marvokel::keepalive {

std::expected<std::unique_ptr<QWidget>, std::string> open_anchor_window() {
  auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  window->setObjectName(QStringLiteral("KeepAlive"));
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setGeometry(QRect(kAnchorOrigin, kAnchorSize));
  window->show();
  if (!window->windowHandle() || window->winId() == 0) return std::unexpected(std::string("no native window"));
  return window;
}

}  // namespace marvokel::keepalive
