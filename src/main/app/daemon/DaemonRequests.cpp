#include "app/daemon/DaemonRequests.h"


#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/thread/ThreadName.h"

namespace marvokel::daemon {
namespace {

using json::Json;
namespace contract = protocol::DaemonContract;

template <contract::ModuleContract C>
std::string_view method_name(typename C::Method method) {
  return contract::rawValue<C>(method);
}

DaemonResult<void> drop_value(DaemonResult<Json> reply) {
  if (!reply) return std::unexpected(reply.error());
  return {};
}

}  // namespace

DaemonResult<Json> blocking(DaemonClient& client, std::string_view module, std::string_view method,
                            std::optional<Json> params) {
  if (auto running = client.check_running(); !running) return std::unexpected(running.error());
  return client.request(module, method, std::move(params));
}

DaemonResult<PendingReply> hide_camera_preview(DaemonClient& client) {
  using C = contract::CameraPreview;
  return client.start_request(C::module, method_name<C>(C::Method::hide));
}

DaemonResult<PendingReply> show_camera_preview(DaemonClient& client, Json placement) {
  using C = contract::CameraPreview;
  return client.start_request(C::module, method_name<C>(C::Method::show), std::move(placement));
}

DaemonResult<PendingReply> set_camera_content_protection(DaemonClient& client, bool enabled) {
  using C = contract::CameraPreview;
  Json params = Json::object();
  params["enabled"] = enabled;
  return client.start_request(C::module, method_name<C>(C::Method::setContentProtection), std::move(params));
}

DaemonResult<void> toggle_camera_preview(DaemonClient& client, bool hide, std::optional<Json> params) {
  using C = contract::CameraPreview;
  return drop_value(
      client.request(C::module, method_name<C>(hide ? C::Method::hide : C::Method::show), std::move(params)));
}

DaemonResult<void> hide_camera_preview_now(DaemonClient& client) {
  if (auto running = client.check_running(); !running) return std::unexpected(running.error());
  return toggle_camera_preview(client, true, std::nullopt);
}

DaemonResult<void> show_camera_preview_now(DaemonClient& client, Json placement) {
  if (auto running = client.check_running(); !running) return std::unexpected(running.error());
  return toggle_camera_preview(client, false, std::move(placement));
}

DaemonResult<void> set_desktop_helper(DaemonClient& client, bool show) {
  using C = contract::DesktopHelper;
  return drop_value(blocking(client, C::module, method_name<C>(show ? C::Method::show : C::Method::hide), std::nullopt));
}

DaemonResult<MediaDeviceLists> list_media_devices(DaemonClient& client, std::span<const MediaDeviceKind> kinds) {
  using C = contract::MediaDevices;
  auto reply = blocking(client, C::module, method_name<C>(C::Method::list), media_kinds_json(kinds));
  if (!reply) return std::unexpected(reply.error());
  return read_media_device_lists(*reply);
}

DaemonResult<PendingReply> screen_recorder_call(DaemonClient& client, contract::ScreenRecorder::Method method,
                                                std::optional<Json> params) {
  using C = contract::ScreenRecorder;
  if (method == C::Method::start)
    return std::unexpected(DaemonError::message("screen-recorder start is not sent through screen_recorder_call"));
  return client.start_request(C::module, method_name<C>(method), std::move(params));
}

DaemonResult<void> capture_area(DaemonClient& client, const CaptureAreaRequest& request) {
  using C = contract::Screenshot;
  auto reply = blocking(client, C::module, method_name<C>(C::Method::captureArea), capture_area_json(request));
  if (!reply) return std::unexpected(reply.error().with_context("capture-area failed"));
  return {};
}

std::vector<WindowInfo> list_windows(DaemonClient& client) {
  using C = contract::WindowSelector;
  auto reply = blocking(client, C::module, method_name<C>(C::Method::list), std::nullopt);
  auto windows = reply ? read_window_list(*reply) : std::unexpected(reply.error());
  if (!windows) {
    client.diagnostic(log::Level::error, fmt::format("[window-selector] list failed: {}", windows.error().text()));
    return {};
  }
  return std::move(*windows);
}

DaemonResult<void> cancel_scroll_capture(DaemonClient& client) {
  using C = contract::ScrollCapture;
  if (!client.is_running()) return {};
  const std::string_view method = method_name<C>(C::Method::cancel);
  auto sent = client.send_request(C::module, method);
  if (!sent) return std::unexpected(sent.error());
  return drop_value(client.await_reply_unlimited(C::module, method, std::move(sent->second)));
}

DaemonResult<DesktopWallpaperResult> get_desktop_wallpaper(DaemonClient& client) {
  using C = contract::DesktopWallpaper;
  auto reply = blocking(client, C::module, method_name<C>(C::Method::get), std::nullopt);
  if (!reply) return std::unexpected(reply.error());
  return read_desktop_wallpaper(*reply);
}

void recording_control_commands(const TooltipRequest& request) {
  using C = contract::RecordingControl;
  DaemonClient& client = *request.client;
  auto superseded = [&] { return request.current_sequence && request.current_sequence->load() != request.sequence; };
  if (request.text ? superseded() : !client.is_running()) return;
  if (auto running = client.check_running(); !running) {
    client.diagnostic(log::Level::error, fmt::format("[tooltip] {}", running.error().text()));
    return;
  }
  // The start may have taken a while; a newer tooltip wins.
  if (request.text && superseded()) return;
  auto reply = client.request(
      C::module, method_name<C>(C::Method::setTooltip),
      tooltip_params_json(request.owner_id, request.sequence, request.text, request.dark, request.owner_frame));
  if (!reply) client.diagnostic(log::Level::error, fmt::format("[tooltip] {}", reply.error().text()));
}

void send_tooltip(TooltipRequest request, std::function<bool()> resolve_dark) {
  const std::shared_ptr<DaemonClient> client = request.client;
  try {
    std::thread([request = std::move(request), resolve_dark = std::move(resolve_dark)]() mutable {
      thread::set_current_name("tooltip-request");
      if (resolve_dark) request.dark = resolve_dark();
      recording_control_commands(request);
    }).detach();
  } catch (const std::system_error& e) {
    client->diagnostic(log::Level::error, fmt::format("[tooltip] {}", e.what()));
  }
}

}  // namespace marvokel::daemon
