#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/daemon/DaemonClient.h"
#include "app/daemon/DaemonRecords.h"
#include "common/protocol/DaemonContract.h"

// Typed wrappers over DaemonClient for the methods the shell, capture,
// recording and settings flows use. Three ways to run:
// - blocking: check_running, then request (holds the calling thread up to the
//   ready plus the reply time-out);
// - deferred: start_request; the caller awaits the PendingReply later;
// - thread: a short-lived thread of its own that only logs its failure.
// Blocking wrappers return the client's errors unchanged unless said below.
namespace marvokel::daemon {

// Deferred.
DaemonResult<PendingReply> hide_camera_preview(DaemonClient& client);
// `placement`: the recording control's camera-preview placement params.
DaemonResult<PendingReply> show_camera_preview(DaemonClient& client, json::Json placement);
DaemonResult<PendingReply> set_camera_content_protection(DaemonClient& client, bool enabled);

// Blocking.
// Any method: check_running, then the request.
DaemonResult<json::Json> blocking(DaemonClient& client, std::string_view module, std::string_view method,
                                  std::optional<json::Json> params);
DaemonResult<void> hide_camera_preview_now(DaemonClient& client);
DaemonResult<void> show_camera_preview_now(DaemonClient& client, json::Json placement);
// Sends "hide" when `hide` is set, else "show", without the running check
// (its two callers above make it).
DaemonResult<void> toggle_camera_preview(DaemonClient& client, bool hide, std::optional<json::Json> params);

// "show" when `show` is set, else "hide" (covers the desktop icons).
DaemonResult<void> set_desktop_helper(DaemonClient& client, bool show);

DaemonResult<MediaDeviceLists> list_media_devices(DaemonClient& client, std::span<const MediaDeviceKind> kinds);

// Deferred; every screen-recorder method but "start", which the recording
// flow sends itself.
DaemonResult<PendingReply> screen_recorder_call(DaemonClient& client,
                                                protocol::DaemonContract::ScreenRecorder::Method method,
                                                std::optional<json::Json> params);

// The reply is not read; failures read "capture-area failed: <error>" and
// can still be asked for the daemon's code.
DaemonResult<void> capture_area(DaemonClient& client, const CaptureAreaRequest& request);

// Never an error: any failure is logged ("[window-selector] list failed: {}")
// and gives an empty list.
std::vector<WindowInfo> list_windows(DaemonClient& client);

// Succeeds at once when no daemon runs; else waits for the answer without a
// time limit.
DaemonResult<void> cancel_scroll_capture(DaemonClient& client);

DaemonResult<DesktopWallpaperResult> get_desktop_wallpaper(DaemonClient& client);

// What the tooltip controller hands over.
struct TooltipRequest {
  std::optional<TooltipOwnerFrame> owner_frame;
  std::optional<std::string> text;  // none: hide
  std::uint32_t owner_id = 0;       // the owner's window number
  std::uint64_t sequence = 0;
  bool dark = false;
  // The newest tooltip's sequence; a request whose sequence it no longer
  // equals has been superseded.
  std::shared_ptr<const std::atomic<std::uint64_t>> current_sequence;
  std::shared_ptr<DaemonClient> client;
};

// The body of the tooltip thread: sends recording-control "setTooltip"
// unless superseded; a hide never starts the daemon. Failures are logged
// ("[tooltip] {}").
void recording_control_commands(const TooltipRequest& request);
// Runs recording_control_commands on a short-lived thread of its own. When
// `resolve_dark` is given, that thread asks it for the appearance first, so a
// slow desktop-settings read never holds the caller.
void send_tooltip(TooltipRequest request, std::function<bool()> resolve_dark = {});

}  // namespace marvokel::daemon
