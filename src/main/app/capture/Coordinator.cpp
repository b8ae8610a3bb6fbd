#include "app/capture/Coordinator.h"

#include <cassert>

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/capture/CaptureFiles.h"
#include "app/capture/CaptureSound.h"
#include "app/capture/ScreenshotJob.h"
#include "app/capture/scroll/ScrollCaptureFlow.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/OverlayTypes.h"
#include "app/config/SettingsStore.h"
#include "app/intents/DesktopIconHider.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"

namespace marvokel::capture {
namespace {

inline constexpr const char* kCaptureFailed = "Capture Failed";
inline constexpr const char* kWindowCaptureFailed = "Window Capture Failed";

bool icons_follow_request(OverlayPurpose purpose) {
  return purpose != OverlayPurpose::Timer && purpose != OverlayPurpose::ScrollCapture;
}

void default_notify(const std::string& title, const std::string& body) { notification::notify_owned(title, body); }
void default_notify_app(const std::string& title, const std::string& body) { notification::notify_app(title, body); }

}  // namespace

Coordinator::Coordinator(state::AppContext& context, state::Handles services, CoordinatorPorts ports)
    : context_(context), services_(std::move(services)), ports_(std::move(ports)), tasks_(std::make_unique<QObject>()) {
  if (!ports_.notify_app) ports_.notify_app = ports_.notify ? ports_.notify : default_notify_app;
  if (!ports_.notify) ports_.notify = default_notify;
  if (!ports_.play_sound) ports_.play_sound = play_capture_sound;
}

Coordinator::~Coordinator() = default;

void Coordinator::notify(const std::string& title, const std::string& body) const { ports_.notify(title, body); }
void Coordinator::notify_app(const std::string& title, const std::string& body) const {
  ports_.notify_app(title, body);
}

void Coordinator::handle_selection(CaptureRequest request) {
  auto& hider = *context_.desktop_icons;
  const bool has_hold = static_cast<bool>(request.icon_hold);
  bool hide_icons = false;
  if (!has_hold && icons_follow_request(request.purpose) && services_.settings)
    hide_icons = intents::desktop_icons_wanted(*services_.settings->store(), *context_.permissions);
  const bool jobs_in_flight = !pending_icon_jobs(hider).empty();
  const bool ready = !hide_icons && !jobs_in_flight && (has_hold || !capture::desktop_icons_restore_pending(hider));
  if (ready) {
    dispatch_selection(std::move(request));
    return;
  }
  prepare_desktop_icons(std::move(request), hide_icons);
}

namespace {

// What the icon work before a capture produced: a hold, a failure text, or neither.
struct IconPreparation {
  std::shared_ptr<intents::DesktopIconHold> hold;
  std::optional<std::string> failure;
};

}  // namespace

void Coordinator::prepare_desktop_icons(CaptureRequest request, bool hide_icons) {
  auto hider = context_.desktop_icons;
  auto shared_request = std::make_shared<CaptureRequest>(std::move(request));
  // 1: every icon job in flight ends first.
  util::run_job([hider] { hider->wait_for_pending_jobs(); })
      .then(tasks(), [this, hider, shared_request, hide_icons] {
        CaptureRequest& req = *shared_request;
        const bool stale = req.purpose == OverlayPurpose::Screenshot && req.session_number &&
                           *req.session_number != session_number(context_);
        if (desktop_icons_closing(*hider) || stale) {
          dispatch_selection(std::move(req));  // the dispatch abandons it
          return;
        }
        auto client = services_.daemon;
        auto settings = services_.settings;
        const state::Permissions* permissions = context_.permissions.get();
        util::run_job([hider, client, settings, permissions, hide_icons]() -> IconPreparation {
          if (hide_icons) {
            auto hidden = intents::set_desktop_icons_hidden(hider, client, *settings->store(), *permissions);
            if (!hidden) return {nullptr, hidden.error()};
            if (*hidden) return {*hidden, std::nullopt};
          }
          if (capture::desktop_icons_restore_pending(*hider) && !intents::restore_desktop_icons_if_unheld(*hider, *client))
            return {nullptr, std::string(intents::kCouldNotRestoreDesktopIcons)};
          return {};
        }).then(tasks(), [this, shared_request](IconPreparation prepared) {
          CaptureRequest& req = *shared_request;
          if (prepared.failure) {
            end_failed_request(std::move(req), *prepared.failure);
            return;
          }
          if (prepared.hold) req.icon_hold = std::move(prepared.hold);
          dispatch_selection(std::move(req));
        });
      });
}

void Coordinator::end_failed_request(CaptureRequest request, const std::string& failure) {
  close_scroll_selector(request);
  request.frozen_frame.reset();
  if (request.generation) release_generation_later(context_, *request.generation);
  if (!desktop_icons_closing(*context_.desktop_icons)) {
    const bool screenshot = request.purpose == OverlayPurpose::Screenshot;
    const bool stale = request.session_number && *request.session_number != session_number(context_);
    if (!(screenshot && stale)) {
      if (request.purpose == OverlayPurpose::EditorCapture) cancel_pending_selection();
      notify(std::string(failure_title(request.purpose)), failure);
    }
  }
  release_icon_hold(*context_.desktop_icons, std::move(request.icon_hold));
}

void Coordinator::close_scroll_selector(const CaptureRequest& request) {
  // The selector stays open while its scroll capture runs; a capture that
  // never starts takes it away too.
  if (request.purpose == OverlayPurpose::ScrollCapture) scroll::close_owner_windows(context_, request.session_number);
}

void Coordinator::abandon(CaptureRequest request) {
  close_scroll_selector(request);
  request.frozen_frame.reset();
  if (request.generation) release_generation_later(context_, *request.generation);
  release_icon_hold(*context_.desktop_icons, std::move(request.icon_hold));
}

void Coordinator::dispatch_selection(CaptureRequest request) {
  if (desktop_icons_closing(*context_.desktop_icons)) return abandon(std::move(request));
  IconJob icon_job;
  if (icons_follow_request(request.purpose) && request.icon_hold) icon_job = register_icon_job(*context_.desktop_icons);

  switch (request.purpose) {
    case OverlayPurpose::Screenshot:
      if (request.session_number && *request.session_number != session_number(context_))
        return abandon(std::move(request));
      return start_screenshot(std::move(request), std::move(icon_job));
    case OverlayPurpose::EditorCapture:
      if (!pending_editor_) return abandon(std::move(request));
      return start_editor_capture(std::move(request), std::move(icon_job));
    case OverlayPurpose::TextRecognition:
    case OverlayPurpose::QrCode: return start_text_or_qr_analysis(std::move(request), std::move(icon_job));
    case OverlayPurpose::Timer: return start_timer_capture(std::move(request));
    case OverlayPurpose::ScrollCapture: return scroll::start_scroll_capture(*this, std::move(request));
    // The overlay hands a recording target to the recording panel, never here.
    case OverlayPurpose::Recording: return abandon(std::move(request));
  }
}

void Coordinator::start_screenshot(CaptureRequest request, IconJob icon_job) {
  const auto name = coordinator::screenshot_file_name(*services_.settings->store());
  ScreenshotJobInput input{.generation = request.generation,
                           .folder = name.folder,
                           .file_name = name.name,
                           .area = request.area,
                           .excluded_window_ids = std::move(request.excluded_window_ids),
                           .window_id = std::nullopt,
                           .services = services_,
                           .frozen_frame = std::move(request.frozen_frame),
                           .icon_hold = std::move(request.icon_hold),
                           .icon_job = std::move(icon_job)};
  const auto generation = request.generation;
  // The UI task of an area capture.
  util::run_job([input = std::move(input)]() mutable { return run_screenshot_job(std::move(input)); })
      .then(tasks(), [this, generation](CaptureJobResult result) {
        settle_capture_generation(context_, generation, result.released);
        if (!result.path) {
          notify(kCaptureFailed, result.path.error().message());
          return;
        }
        finish_screenshot(*result.path, false);
      });
}

void Coordinator::capture_window(WindowCaptureRequest request) {
  const auto name = coordinator::screenshot_file_name(*services_.settings->store());
  IconJob icon_job;
  if (request.register_icon_job) icon_job = register_icon_job(*context_.desktop_icons);
  ScreenshotJobInput input{.generation = request.generation,
                           .folder = name.folder,
                           .file_name = name.name,
                           .area = request.bounds,
                           .excluded_window_ids = {},
                           .window_id = request.window_id,
                           .services = services_,
                           .frozen_frame = std::move(request.frozen_frame),
                           .icon_hold = std::move(request.icon_hold),
                           .icon_job = std::move(icon_job)};
  const auto generation = request.generation;
  // The UI task of a window capture.
  util::run_job([input = std::move(input)]() mutable { return capture_to_file(std::move(input)); })
      .then(tasks(), [this, generation](CaptureJobResult result) {
        settle_capture_generation(context_, generation, result.released);
        if (!result.path) {
          notify(kWindowCaptureFailed, result.path.error().message());
          return;
        }
        finish_screenshot(*result.path, false);
      });
}

std::uint8_t Coordinator::pending_selection() const {
  return pending_editor_ ? static_cast<std::uint8_t>(OverlayPurpose::EditorCapture) : kNoPendingSelection;
}

bool Coordinator::set_pending_editor_capture(PendingEditorCapture pending) {
  if (pending_editor_) return false;
  pending_editor_ = std::move(pending);
  return true;
}

void Coordinator::cancel_pending_selection() {
  auto pending = std::exchange(pending_editor_, std::nullopt);
  if (pending) bring_to_front(pending->window);
}

void bring_to_front(const QPointer<QWidget>& window) {
  if (!window) return;  // the window is gone: nothing to show
  window->show();
  window->raise();
  window->activateWindow();
}

Coordinator& install_coordinator(state::AppContext& context, CoordinatorPorts ports) {
  context.coordinator = std::make_shared<Coordinator>(context, state::handles(context), std::move(ports));
  return *context.coordinator;
}

Coordinator& coordinator_handle(state::AppContext& context) {
  assert(context.coordinator && "the coordinator is installed at launch, before any capture");
  return *context.coordinator;
}

Coordinator* find_coordinator(state::AppContext& context) { return context.coordinator.get(); }

}  // namespace marvokel::capture
