#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "app/capture/scroll/PreviewFit.h"
#include "app/capture/scroll/ScrollMessages.h"

namespace marvokel::daemon {
class DaemonClient;
}

namespace marvokel::scroll {

class UiPoster;

enum class ScrollPhase : std::uint8_t { Capturing = 0, Finishing = 1, Retry = 2, Cancelling = 3 };

inline constexpr std::string_view kAutoScrollFailed = "Auto-scroll failed";
inline constexpr std::string_view kControlsUnknown = "Could not identify the scroll capture controls";

// The state the three scroll-capture windows share: phase, auto-scroll and
// cursor state reported by the daemon, the preview, and the app's own window
// numbers (left out of the daemon's frames). UI thread only; every change
// emits `changed`. The buttons' actions go to the session as Done and
// Cancelled events; auto-scroll requests go to the daemon directly.
class ScrollCaptureUi : public QObject {
  Q_OBJECT

 public:
  // Decodes one preview off the UI thread.
  using Decoder = std::function<std::optional<FittedPreview>(const std::string&, float width, float max_height)>;
  // A notification (title, body).
  using Notifier = std::function<void(std::string_view, std::string_view)>;

  struct Options {
    std::shared_ptr<daemon::DaemonClient> client;
    std::function<void(ScrollCaptureEvent)> action_sender;
    float preview_width = 240;
    float preview_max_height = 360;
    Decoder decoder;    // decode_and_fit when empty
    Notifier notifier;  // system notifications when empty
  };

  explicit ScrollCaptureUi(Options options);
  ~ScrollCaptureUi() override;

  // Flow operations.
  void mark_finishing();
  void mark_retry();
  void mark_cancelling();
  void close();
  void set_window_ids(std::optional<std::vector<std::int64_t>> ids);
  void add_window_ids(const std::vector<std::int64_t>& ids);
  void set_cursor_outside(bool outside);
  void set_auto_scrolling(bool scrolling);
  void offer_preview(std::string encoded);

  // Button actions.
  void done_action();
  void cancel_action();
  void toggle_auto_scroll();

  ScrollPhase phase() const { return phase_; }
  bool auto_scrolling() const { return auto_scrolling_; }
  bool cursor_outside() const { return cursor_outside_; }
  bool request_pending() const { return request_pending_; }
  bool decoding() const { return decoding_; }
  const std::optional<std::vector<std::int64_t>>& window_ids() const { return window_ids_; }
  const std::optional<FittedPreview>& preview() const { return preview_; }
  float preview_width() const { return preview_width_; }
  float preview_max_height() const { return preview_max_height_; }

 Q_SIGNALS:
  void changed();

 private:
  void decode_next();
  void notify(std::string_view title, std::string_view body) const;

  std::shared_ptr<daemon::DaemonClient> client_;
  std::function<void(ScrollCaptureEvent)> action_sender_;
  Decoder decoder_;
  Notifier notifier_;
  std::shared_ptr<UiPoster> poster_;

  std::optional<std::string> pending_preview_;
  std::optional<std::vector<std::int64_t>> window_ids_;
  std::optional<FittedPreview> preview_;
  float preview_width_;
  float preview_max_height_;
  bool decoding_ = false;
  bool cursor_outside_ = false;
  bool auto_scrolling_ = false;
  bool request_pending_ = false;
  ScrollPhase phase_ = ScrollPhase::Capturing;
};

}  // namespace marvokel::scroll
