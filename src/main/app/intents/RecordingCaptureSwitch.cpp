#include "app/intents/RecordingCaptureSwitch.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "app/intents/RecordingControlFailure.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "app/windows/registry/WindowRegistry.h"
#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::intents {
namespace {

struct SwitchOutcome {
  std::optional<std::string> outline_error;
  std::optional<std::string> camera_error;
};

void set_prerecording_escape(state::AppContext& context, bool on) {
  if (context.actions.set_prerecording_escape) context.actions.set_prerecording_escape(on);
}

// A waited job that ended with an exception (a future rethrows it when
// waited for or read) still ends the wait: as its error.
std::string job_exception_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return error_text(e);
  } catch (...) {
    return "unknown error";
  }
}

SwitchOutcome run_switch(const std::shared_ptr<daemon::DaemonClient>& client, std::optional<QFuture<void>> session_job,
                         std::optional<QFuture<SwitchJobOutcome>> camera_job, bool close_outline) {
  using Overlay = protocol::DaemonContract::RecordingOverlay;
  SwitchOutcome outcome;
  if (close_outline) {
    // The session may still be putting the outline up; how its work ended is not used.
    if (session_job) {
      try {
        session_job->waitForFinished();
      } catch (...) {
      }
    }
    if (client && client->is_running()) {
      auto hidden = client->request(Overlay::module, protocol::DaemonContract::rawValue<Overlay>(Overlay::Method::hide));
      if (!hidden) outcome.outline_error = hidden.error().text();
    }
  }
  if (camera_job) {
    try {
      camera_job->waitForFinished();
      if (camera_job->resultCount() > 0) {
        if (const auto result = camera_job->result(); !result) outcome.camera_error = result.error();
      }
    } catch (...) {
      outcome.camera_error = job_exception_text(std::current_exception());
    }
  }
  return outcome;
}

void finish_switch(state::AppContext& context, const SwitchOutcome& outcome, bool close_outline) {
  auto& record = context.recording_switch;
  const auto target = std::exchange(record.target, std::nullopt);
  record.busy = false;
  set_prerecording_escape(context, registry::is_open(registry::WindowKind::RecordingControl));
  if (close_outline && !outcome.outline_error) clear_recording_outline_flag(context);

  std::optional<std::string> message;
  if (outcome.outline_error) {
    message = fmt::format("Could not close the recording outline: {}", *outcome.outline_error);
  } else if (outcome.camera_error) {
    message = fmt::format("Could not close the camera preview: {}", *outcome.camera_error);
  }
  if (!message) {
    if (target && context.actions.run_intent) context.actions.run_intent(*target, std::nullopt);
  } else if (target) {
    notification::notify("Capture failed", *message);
  } else {
    log::error("recorder", "{}", *message);
  }
}

}  // namespace

bool begin_recording_switch(std::optional<IntentCode> target, state::AppContext& context) {
  auto& record = context.recording_switch;
  if (record.busy) return true;
  auto camera_job = std::exchange(record.camera_preview_job, std::nullopt);
  auto client = state::handles(context).daemon;

  bool close_outline = false;
  if (context.overlay_session.recording_outline_shown) {
    // A stopped daemon took its outline with it.
    if (client && client->is_running()) {
      close_outline = true;
    } else {
      clear_recording_outline_flag(context);
    }
  }
  if (!close_outline && !camera_job) return false;

  record.busy = true;
  record.target = target;
  set_prerecording_escape(context, target.has_value());
  auto session_job = close_outline ? context.overlay_session.pending_job : std::nullopt;
  QtConcurrent::run(util::job_pool(),
                    [client, session_job = std::move(session_job), camera_job = std::move(camera_job),
                     close_outline] { return run_switch(client, session_job, camera_job, close_outline); })
      .then(context.continuations.get(), [&context, close_outline](const SwitchOutcome& outcome) {
        finish_switch(context, outcome, close_outline);
      });
  return true;
}

void recording_switch_done(state::AppContext& context) {
  if (context.actions.end_overlay_session) context.actions.end_overlay_session();
  begin_recording_switch(std::nullopt, context);
}

void clear_recording_outline_flag(state::AppContext& context) { context.overlay_session.recording_outline_shown = false; }

}  // namespace marvokel::intents

namespace marvokel::capture {

bool take_session_flag(state::AppContext& context) {
  auto& record = context.recording_switch;
  if (!record.target) return false;
  record.target.reset();
  intents::set_prerecording_escape(context, false);
  return true;
}

}  // namespace marvokel::capture
