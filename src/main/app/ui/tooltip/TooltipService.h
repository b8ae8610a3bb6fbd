#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/daemon/DaemonClient.h"
#include "app/daemon/DaemonRecords.h"
#include "app/daemon/DaemonRequests.h"

namespace marvokel::tooltip {

// The protected tooltip shown now: which window of ours owns it.
struct ProtectedTooltipOwner {
  std::uint64_t window_key = 0;      // the owner's tooltip-state key
  std::uint32_t window_number = 0;   // the owner's X window id
  std::string text;
  friend bool operator==(const ProtectedTooltipOwner&, const ProtectedTooltipOwner&) = default;
};

// A window's frame in the daemon's bottom-left space (y up from the bottom
// of the primary display, the space the request states its "ownerFrame" in);
// none when a value is not finite, the size is not positive or there is no
// primary display. `frame` is in global top-left coordinates.
std::optional<daemon::TooltipOwnerFrame> owner_frame_of(const QRectF& frame, std::optional<double> primary_height);

// The app's path to real tooltips: the daemon's protected tooltip while a
// daemon client is set, else the window's native tooltip. Holds the one
// current protected tooltip of the application and the request sequence.
//
// show_text and clear_for_window run on the UI thread; each daemon request
// runs on its own short-lived "tooltip-request" thread. The current protected
// tooltip is guarded by mutex_; the sequence counter is atomic.
class TooltipService {
 public:
  // Whether the appearance is dark; called on the request thread.
  using DarkSource = std::function<bool()>;

  TooltipService() = default;
  TooltipService(const std::shared_ptr<daemon::DaemonClient>& client, DarkSource dark);

  // Set once the launch has created the daemon client; until then, and once
  // the client is gone, tooltips fall back to the native one. The service
  // does not keep the client alive.
  void set_daemon(const std::shared_ptr<daemon::DaemonClient>& client, DarkSource dark);
  std::shared_ptr<daemon::DaemonClient> daemon_client() const;

  // Shows `text` for the whole of `window` (a top-level widget whose
  // tooltip-state key is `window_key`), or hides it for no text. The native
  // tooltip shows at once at `anchor` (global, its top-left corner) when one
  // is given, else where the pointer rests. The protected tooltip goes
  // beside the window.
  void show_text(QWidget* window, std::uint64_t window_key, const std::optional<QString>& text,
                 std::optional<QPoint> anchor = std::nullopt);
  // Forgets the current protected tooltip and asks the daemon to hide it,
  // only when that window owns it.
  void clear_for_window(std::uint64_t window_key);

  std::optional<ProtectedTooltipOwner> current() const;
  std::uint64_t last_sequence() const { return sequence_->load(); }

 private:
  void show_protected(QWidget* window, std::uint64_t window_key, const QString& text);
  void send(daemon::TooltipRequest request);

  mutable std::mutex mutex_;
  std::weak_ptr<daemon::DaemonClient> client_;    // guarded by mutex_
  DarkSource dark_;                               // guarded by mutex_
  std::optional<ProtectedTooltipOwner> current_;  // guarded by mutex_
  // Counts every show and hide sent; the newest request is the one whose
  // sequence still equals it.
  const std::shared_ptr<std::atomic<std::uint64_t>> sequence_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The application's service, created on first use without a daemon client.
TooltipService& service();

}  // namespace marvokel::tooltip
