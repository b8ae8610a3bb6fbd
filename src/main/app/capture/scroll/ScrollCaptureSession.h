#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRectF>

#include "app/capture/scroll/ScrollMessages.h"
#include "app/capture/scroll/ScrollWindows.h"
#include "app/capture/scroll/ScrollWorkers.h"
#include "app/daemon/DaemonClient.h"
#include "app/daemon/DaemonRecords.h"
#include "app/theme/Palette.h"

namespace marvokel::intents {
class DesktopIconHider;
class DesktopIconHold;
class DesktopIconJob;
}

namespace marvokel::scroll {

class ScrollCaptureUi;
class ScrollMailbox;
class UiPoster;
struct ScrollWindowPlacement;

inline constexpr std::string_view kScrollCaptureFailed = "Scroll Capture Failed";
inline constexpr std::string_view kCouldNotStart = "The scroll capture could not be started";
inline constexpr std::string_view kScrollCaptureStopped = "Scroll Capture Stopped";
inline constexpr std::string_view kStitchRetryable = "STITCH_RETRYABLE";

// The process-wide scroll-capture-active flag: one scroll capture at a time.
std::atomic<bool>& scroll_capture_active();

// A purpose-4 selection as the hand-off gives it.
struct ScrollCaptureRequest {
  std::optional<std::uint64_t> session_number;
  std::vector<std::int64_t> excluded_window_ids;
  daemon::CaptureRect area;
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
};

enum class ScrollSpeed : std::uint8_t { Slow, Medium, Fast };
std::string_view speed_text(ScrollSpeed speed);
// "slow" and "fast" exactly; anything else is medium.
ScrollSpeed speed_from_setting(std::string_view text);
// Rounded half away from zero and clamped to 1 .. 2^31 - 1.
std::int32_t max_height_from_setting(double value);

struct ScrollStartParams {
  std::string storage_folder;
  std::string file_name;
  ScrollSpeed speed = ScrollSpeed::Medium;
  std::int32_t max_height = 20000;
};

// The display the windows open on: its bounds and visible frame (global
// points), and its id when known.
struct ScrollDisplay {
  QRectF bounds;
  QRectF visible;
  std::optional<std::uint32_t> id;
};

// What a session works with besides the daemon client; the flow fills in the
// real services, tests their stand-ins.
struct ScrollCaptureServices {
  std::shared_ptr<daemon::DaemonClient> client;
  std::shared_ptr<intents::DesktopIconHider> icons;
  TempFileMaker make_temp;
  CaptureInspector inspect;
  // The capture finish flow for the final file; calls `done` when finished.
  std::function<void(const std::filesystem::path&, std::function<void()> done)> finish_screenshot;
  // Closes the overlay window kept open for this scroll capture.
  std::function<void(std::optional<std::uint64_t> session_number)> close_owner_windows;
  std::function<void(bool on)> set_hotkeys;
  std::function<void(std::string_view title, std::string_view body)> notify;
  std::function<std::optional<ScrollDisplay>(const daemon::CaptureRect&)> display_for;
  // The storage folder and file name -> the path the final image would get.
  std::function<std::filesystem::path(const std::string& folder, const std::string& file_name)> destination_path;
  theme::Palette palette;
  QObject* parent = nullptr;  // the session object's parent (the app's continuations)
};

// One scroll capture from its start request to its end. Lives on the UI
// thread; deletes itself when the capture has ended and everything is given
// back. The loop rules run on every wake (a message in the mailbox, or the
// end of a background job the session waits for).
class ScrollCaptureSession : public QObject {
  Q_OBJECT

 public:
  // The start: refused (notified) while another scroll capture is active;
  // otherwise a session runs. Answers the session, or null when refused.
  static QPointer<ScrollCaptureSession> start(ScrollCaptureServices services, ScrollCaptureRequest request,
                                              ScrollStartParams params);

  ~ScrollCaptureSession() override;

  ScrollCaptureUi* model() const { return ui_; }
  const ScrollWindowSet& windows() const { return windows_; }
  bool finishing() const { return finishing_; }
  bool cancelled() const { return cancelled_; }

 Q_SIGNALS:
  // The session ended and is about to go.
  void ended();

 private:
  ScrollCaptureSession(ScrollCaptureServices services, ScrollCaptureRequest request, ScrollStartParams params,
                       std::shared_ptr<ScrollMailbox> mailbox, daemon::DaemonSubscription subscription);

  void begin();
  void on_started(bool started, std::filesystem::path destination);
  void open_windows();
  void turn();
  void handle(ScrollCaptureEvent event);
  void handle(ScrollCaptureUpdate update);
  void handle(ScrollWorkerMessage message);
  void on_done();
  void on_cancelled();
  void on_result(Result result);
  void start_finish_worker();
  void end();
  void deliver_output(ScrollOutput output);
  void release();

  // Runs `job` in the background; the loop waits until `then` ran on the UI thread.
  void await_job(std::function<std::function<void()>()> job);
  // Hands the desktop-icon hold and its in-flight job back (once per
  // session), then continues with `then`.
  void give_back_icons(std::function<void()> then);

  ScrollCaptureServices services_;
  ScrollCaptureRequest request_;
  ScrollStartParams params_;
  std::shared_ptr<ScrollMailbox> mailbox_;
  std::optional<daemon::DaemonSubscription> subscription_;
  ScrollCaptureUi* ui_ = nullptr;
  ScrollWindowSet windows_;
  std::shared_ptr<intents::DesktopIconJob> icon_job_;
  bool icons_taken_ = false;
  std::filesystem::path destination_;
  std::optional<std::filesystem::path> temp_path_;
  std::optional<Result> result_;
  std::optional<CancelDone> cancel_outcome_;
  bool finishing_ = false;
  bool submitted_ = false;
  bool cancelled_ = false;
  bool failed_before_submit_ = false;
  bool cancel_started_ = false;
  bool capturing_ = false;  // the loop runs (windows are open)
  bool awaiting_ = false;   // a background job the loop waits for is running
  bool ending_ = false;
  std::shared_ptr<UiPoster> poster_;
};

// The start job: the destination path, then the daemon's "start" (30-second
// limit). Answers whether it started and the destination. Clears the active
// flag when it did not start. Blocking.
struct ScrollStartOutcome {
  bool started = false;
  std::filesystem::path destination;
};
ScrollStartOutcome request_scroll_start(const ScrollCaptureServices& services, const ScrollCaptureRequest& request,
                                        const ScrollStartParams& params);

// The "start" parameters in wire order.
json::Json scroll_start_params(const daemon::CaptureRect& area, const ScrollStartParams& params);

}  // namespace marvokel::scroll
