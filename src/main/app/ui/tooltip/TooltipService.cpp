#include "app/ui/tooltip/TooltipService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

#include <cmath>

#include "app/daemon/DaemonRequests.h"
#include "app/system/native/WindowNumber.h"

namespace marvokel::tooltip {
namespace {

std::optional<double> primary_height() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  return primary->geometry().height();
}

}  // namespace

std::optional<daemon::TooltipOwnerFrame> owner_frame_of(const QRectF& frame, std::optional<double> primary) {
  if (!primary) return std::nullopt;
  const daemon::TooltipOwnerFrame f{frame.x(), *primary - frame.y() - frame.height(), frame.width(), frame.height()};
  const bool finite = std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height);
  if (!finite || !(f.width > 0) || !(f.height > 0)) return std::nullopt;
  return f;
}

TooltipService::TooltipService(const std::shared_ptr<daemon::DaemonClient>& client, DarkSource dark)
    : client_(client), dark_(std::move(dark)) {}

void TooltipService::set_daemon(const std::shared_ptr<daemon::DaemonClient>& client, DarkSource dark) {
  std::lock_guard lock(mutex_);
  client_ = client;
  dark_ = std::move(dark);
}

std::shared_ptr<daemon::DaemonClient> TooltipService::daemon_client() const {
  std::lock_guard lock(mutex_);
  return client_.lock();
}

std::optional<ProtectedTooltipOwner> TooltipService::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void TooltipService::show_text(QWidget* window, std::uint64_t window_key, const std::optional<QString>& text,
                               std::optional<QPoint> anchor) {
  if (!window) return;
  const bool daemon_available = daemon_client() != nullptr;
  if (text) {
    if (daemon_available) {
      show_protected(window, window_key, *text);
    } else {
      window->setToolTip(*text);
      // The tip label adds its own offset for a pointer; taken off, the tip
      // stands where the anchor says.
      if (anchor) QToolTip::showText(*anchor - QPoint(2, 16), *text, window);
    }
    return;
  }
  if (daemon_available) clear_for_window(window_key);
  window->setToolTip(QString());
  if (QToolTip::isVisible()) QToolTip::hideText();
}

void TooltipService::show_protected(QWidget* window, std::uint64_t window_key, const QString& text) {
  const auto number = native::window_number_of(window);
  if (!number) return;
  {
    std::lock_guard lock(mutex_);
    current_ = ProtectedTooltipOwner{window_key, *number, text.toStdString()};
  }
  daemon::TooltipRequest request;
  request.owner_frame = owner_frame_of(QRectF(window->window()->geometry()), primary_height());
  request.text = text.toStdString();
  request.owner_id = *number;
  send(std::move(request));
}

void TooltipService::clear_for_window(std::uint64_t window_key) {
  std::optional<ProtectedTooltipOwner> owner;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->window_key != window_key) return;
    owner = std::exchange(current_, std::nullopt);
  }
  daemon::TooltipRequest request;
  request.owner_id = owner->window_number;
  send(std::move(request));
}

void TooltipService::send(daemon::TooltipRequest request) {
  DarkSource dark;
  {
    std::lock_guard lock(mutex_);
    request.client = client_.lock();
    dark = dark_;
  }
  if (!request.client) return;
  request.sequence = sequence_->fetch_add(1) + 1;
  request.current_sequence = sequence_;
  daemon::send_tooltip(std::move(request), std::move(dark));
}

TooltipService& service() {
  static TooltipService instance;
  return instance;
}

}  // namespace marvokel::tooltip
