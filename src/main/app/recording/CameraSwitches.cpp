// The camera bubble (show, move, hide, capture protection) and the live
// camera and system-audio switches.
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/intents/RecordingControlFailure.h"
#include "app/state/CameraPreviewPosition.h"
#include "app/recording/BarRules.h"
#include "app/recording/RecordingControl.h"
#include "app/recording/ReplyTasks.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "app/util/JobPool.h"

namespace marvokel::recording {
namespace {

using Recorder = protocol::DaemonContract::ScreenRecorder;
using Preview = protocol::DaemonContract::CameraPreview;

daemon::DaemonResult<daemon::PendingReply> not_available() {
  return std::unexpected(daemon::DaemonError::message("Daemon is not available"));
}

// An asynchronous "show" fails unless its reply says the bubble is visible.
ReplyResult require_visible(ReplyResult reply) {
  if (!reply) return reply;
  if (const auto shown = daemon::read_visibility_reply(*reply); shown && shown->visible) return reply;
  return std::unexpected(daemon::DaemonError::message("Camera preview did not open"));
}

}  // namespace

json::Json RecordingControl::camera_preview_params() {
  const auto handle = state::handles(context_).settings;
  const config::CameraSettings camera = handle ? handle->store()->snapshot().recording.camera : config::CameraSettings{};
  json::Json params = json::Json::object();
  if (selected_camera_id_) params["deviceId"] = *selected_camera_id_;
  else if (camera.selected_device_id) params["deviceId"] = *camera.selected_device_id;
  std::optional<std::string> name = camera.selected_device_name;
  if (selected_camera_id_) {
    for (const auto& device : cameras_)
      if (device.id == *selected_camera_id_) name = device.label;
  }
  if (name) params["deviceName"] = *name;
  params["resolution"] = camera.resolution;
  params["flipped"] = camera.flipped;
  BubblePoint at = default_camera_position(target_.rect);
  if (const auto reported = camera_position_->get()) {
    at = {reported->x, reported->y};
  } else if (camera.position) {
    at = {stored_coordinate(camera.position->x), stored_coordinate(camera.position->y)};
  }
  params["x"] = at.x;
  params["y"] = at.y;

  position_listener_.reset();
  if (auto daemon = client()) {
    position_listener_ = daemon->subscribe([slot = camera_position_](const std::string& event, const json::Json& data) {
      main::camera_preview_moved(event, data, *slot);
    });
  }
  return params;
}

std::optional<daemon::DaemonError> RecordingControl::show_camera_preview() {
  auto daemon = client();
  if (!daemon) return daemon::DaemonError::message("Daemon is not available");
  auto shown = daemon::show_camera_preview_now(*daemon, camera_preview_params());
  if (!shown) {
    position_listener_.reset();
    return shown.error();
  }
  camera_preview_shown_ = true;
  return std::nullopt;
}

void RecordingControl::show_camera_preview_with(std::optional<daemon::MediaDevice> device) {
  if (camera_pending_ || start_pending()) return;
  json::Json params = camera_preview_params();
  if (device) {
    params["deviceId"] = device->id;
    params["deviceName"] = device->label;
  }
  const bool shown_before = camera_preview_shown_;
  auto daemon = client();
  auto sent = daemon ? daemon::show_camera_preview(*daemon, std::move(params)) : not_available();
  if (!sent) {
    if (!shown_before) position_listener_.reset();
    intents::report_recording_control_failure(sent.error());
    render();
    return;
  }
  camera_pending_ = true;
  camera_preview_shown_ = true;
  render();
  const std::uint64_t session = session_counter_;
  const bool was_recording = recording();
  const TargetRect rect_at_request = target_.rect;
  await_on_pool(std::move(*sent), this,
                [this, session, was_recording, device, shown_before, rect_at_request](ReplyResult raw) {
                  if (session_counter_ != session || recording() != was_recording) return;
                  camera_pending_ = false;
                  const ReplyResult reply = require_visible(std::move(raw));
                  if (!reply) {
                    if (!shown_before) hide_camera_preview();
                    camera_ = false;
                    remember_choice(std::uint8_t(state::RecordingDevice::Camera), false);
                    intents::report_recording_control_failure(reply.error());
                    render();
                    return;
                  }
                  camera_ = true;
                  remember_choice(std::uint8_t(state::RecordingDevice::Camera), true);
                  if (device) {
                    selected_camera_id_ = device->id;
                    if (auto handle = state::handles(context_).settings) {
                      handle->store()->update([&](config::SettingsConfig& s) {
                        s.recording.camera.selected_device_id = device->id;
                        s.recording.camera.selected_device_name = device->label;
                      });
                    }
                  }
                  if (target_.rect != rect_at_request) move_camera_preview();
                  render();
                });
}

bool RecordingControl::forget_camera_preview() {
  if (!camera_preview_shown_) {
    camera_pending_ = false;
    return false;
  }
  camera_preview_shown_ = false;
  position_listener_.reset();
  // During a recording the dragged position is kept for the next show.
  auto fresh = std::make_shared<state::CameraPreviewPosition>();
  if (recording()) {
    if (const auto last = camera_position_->get()) fresh->set(*last);
  }
  camera_position_ = std::move(fresh);
  return true;
}

void RecordingControl::hide_camera_preview() {
  if (!forget_camera_preview()) return;
  auto daemon = client();
  if (!daemon) return;
  if (!recording()) {
    if (auto hidden = daemon::hide_camera_preview_now(*daemon); !hidden)
      log::error("recorder", "camera-preview hide failed: {}", hidden.error().text());
    return;
  }
  auto sent = daemon::hide_camera_preview(*daemon);
  if (!sent) {
    log::error("recorder", "camera-preview hide failed: {}", sent.error().text());
    camera_pending_ = false;
    return;
  }
  const std::uint64_t session = session_counter_;
  await_on_pool(std::move(*sent), this, [this, session](ReplyResult reply) {
    if (session_counter_ != session) return;
    camera_pending_ = false;
    if (!reply) intents::report_recording_control_failure(reply.error());
    render();
  });
}

void RecordingControl::hide_camera_preview_async() {
  auto daemon = client();
  if (!daemon) return;
  auto sent = daemon::hide_camera_preview(*daemon);
  if (!sent) {
    log::error("recorder", "camera-preview hide failed: {}", sent.error().text());
    return;
  }
  auto pending = std::make_shared<daemon::PendingReply>(std::move(*sent));
  auto job = util::run_job([pending]() -> intents::SwitchJobOutcome {
    auto reply = std::move(*pending).await_reply();
    if (!reply) return std::unexpected(reply.error().text());
    return {};
  });
  context_.recording_switch.camera_preview_job = job;
  state::AppContext* context = &context_;
  job.then(context_.continuations.get(), [context](const intents::SwitchJobOutcome&) {
    context->recording_switch.camera_preview_job.reset();
  });
}

void RecordingControl::move_camera_preview() {
  if (camera_pending_ || !camera_preview_shown_) return;
  auto daemon = client();
  if (!daemon) return;
  const BubblePoint at = default_camera_position(target_.rect);
  json::Json params = json::Json::object();
  params["x"] = at.x;
  params["y"] = at.y;
  auto sent = daemon->start_request(Preview::module, protocol::DaemonContract::rawValue<Preview>(Preview::Method::update),
                                    std::move(params));
  if (!sent) {
    log::error("recorder", "camera-preview update failed: {}", sent.error().text());
    return;
  }
  await_on_pool(std::move(*sent), context_.continuations.get(), [](const ReplyResult& reply) {
    if (!reply) log::error("recorder", "camera-preview update failed: {}", reply.error().text());
  });
}

void RecordingControl::set_camera(bool on) {
  if (camera_pending_ || start_pending()) return;
  auto daemon = client();
  if (on && !recording()) {
    show_camera_preview_with(std::nullopt);
    return;
  }
  if (on) {
    if (camera_preview_shown_ && !camera_) {
      set_camera_live(true);
      return;
    }
    auto sent = daemon ? daemon::show_camera_preview(*daemon, camera_preview_params()) : not_available();
    if (!sent) {
      intents::report_recording_control_failure(sent.error());
      return;
    }
    const bool refresh = camera_preview_shown_;
    camera_pending_ = true;
    camera_preview_shown_ = true;
    render();
    const std::uint64_t session = session_counter_;
    await_on_pool(std::move(*sent), this, [this, session, refresh](ReplyResult raw) {
      if (session_counter_ != session || !recording()) return;
      const ReplyResult reply = require_visible(std::move(raw));
      camera_pending_ = false;
      if (refresh) {
        if (!reply) intents::report_recording_control_failure(reply.error());
      } else if (!reply) {
        hide_camera_preview();
        intents::report_recording_control_failure(reply.error());
      } else if (const Phase phase = current_phase(); phase != Phase::recording && phase != Phase::paused) {
        hide_camera_preview();
      } else if (!set_camera_live(true)) {
        hide_camera_preview();
      }
      render();
    });
    return;
  }
  if (recording()) {
    set_camera_live(false);
    return;
  }
  if (camera_preview_shown_) {
    auto sent = daemon ? daemon::hide_camera_preview(*daemon) : not_available();
    if (!sent) {
      intents::report_recording_control_failure(sent.error());
      return;
    }
    camera_pending_ = true;
    render();
    const std::uint64_t session = session_counter_;
    await_on_pool(std::move(*sent), this, [this, session](ReplyResult reply) {
      if (session_counter_ != session || recording()) return;
      context_.recording_switch.camera_preview_job.reset();
      if (reply) {
        forget_camera_preview();
        camera_ = false;
        remember_choice(std::uint8_t(state::RecordingDevice::Camera), false);
      } else {
        intents::report_recording_control_failure(reply.error());
      }
      camera_pending_ = false;
      render();
    });
    return;
  }
  camera_ = false;
  remember_choice(std::uint8_t(state::RecordingDevice::Camera), false);
  render();
}

bool RecordingControl::set_camera_live(bool on) {
  json::Json params = json::Json::object();
  params["enabled"] = on;
  auto daemon = client();
  auto sent = daemon ? daemon::screen_recorder_call(*daemon, Recorder::Method::setCamera, std::move(params))
                     : not_available();
  if (!sent) {
    intents::report_recording_control_failure(sent.error());
    return false;
  }
  camera_pending_ = true;
  render();
  const std::uint64_t session = session_counter_;
  await_on_pool(std::move(*sent), this, [this, session, on](ReplyResult reply) {
    if (session_counter_ != session || !recording()) return;
    if (reply) camera_ = on;
    if (camera_) camera_pending_ = false;
    else hide_camera_preview();
    if (!reply) intents::report_recording_control_failure(reply.error());
    render();
  });
  return true;
}

void RecordingControl::toggle_system_audio() {
  const Phase phase = current_phase();
  if (countdown_running() || start_pending() || phase == Phase::starting || phase == Phase::stopping) return;
  if (!recording()) {
    system_audio_ = !system_audio_;
    remember_choice(std::uint8_t(state::RecordingDevice::SystemAudio), system_audio_);
    render();
    return;
  }
  if (system_audio_pending_) return;
  const bool wanted = !system_audio_;
  json::Json params = json::Json::object();
  params["enabled"] = wanted;
  auto daemon = client();
  auto sent = daemon ? daemon::screen_recorder_call(*daemon, Recorder::Method::setSystemAudio, std::move(params))
                     : not_available();
  if (!sent) {
    intents::report_recording_control_failure(sent.error());
    return;
  }
  system_audio_pending_ = true;
  render();
  const std::uint64_t session = session_counter_;
  await_on_pool(std::move(*sent), this, [this, session, wanted](ReplyResult reply) {
    if (session_counter_ != session || !recording()) return;
    system_audio_pending_ = false;
    if (reply) system_audio_ = wanted;
    else intents::report_recording_control_failure(reply.error());
    render();
  });
}

}  // namespace marvokel::recording
