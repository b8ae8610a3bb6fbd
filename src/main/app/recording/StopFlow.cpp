// Pause and resume replies, stop (keep or discard), cancel before the start,
// recording failures and the elapsed-time clock.
#include <QTimer>

#include <cstdio>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/intents/RecordingControlFailure.h"
#include "app/recording/BundleFolder.h"
#include "app/recording/HandOver.h"
#include "app/recording/RecordingControl.h"
#include "app/recording/RecordingShell.h"
#include "app/recording/ReplyTasks.h"
#include "app/recording/StartRequest.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/state/RecordingPhase.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "common/protocol/ErrorCodes.h"

namespace marvokel::recording {
namespace {

using Recorder = protocol::DaemonContract::ScreenRecorder;

bool ends_recording(const daemon::DaemonError& error) {
  const auto* rpc = error.rpc_error();
  return rpc && (rpc->code == protocol::error_code::kCaptureError ||
                 rpc->code == protocol::error_code::kDaemonUnavailable);
}

// The daemon's session is over whatever its stop answered: after a failed
// stop it is idle, and a later stop only hears that nothing records.
bool daemon_session_over(const daemon::DaemonError& error) {
  const auto* rpc = error.rpc_error();
  return rpc && (rpc->code == protocol::error_code::kStopFailed || rpc->code == protocol::error_code::kInvalidState);
}

void run_all(std::vector<std::function<void()>> waiters) {
  for (auto& waiter : waiters) waiter();
}

double seconds_of(std::chrono::nanoseconds time) { return std::chrono::duration<double>(time).count(); }

}  // namespace

// ---- the active-time clock

std::chrono::nanoseconds RecordingControl::elapsed() const {
  const auto* session = stage_.session();
  if (!session || !session->started_at) return std::chrono::seconds(elapsed_seconds_);
  const auto now = std::chrono::steady_clock::now();
  auto paused = session->paused_total;
  if (session->paused_at) paused += now - *session->paused_at;
  const auto running = now - *session->started_at;
  return running > paused ? std::chrono::duration_cast<std::chrono::nanoseconds>(running - paused)
                          : std::chrono::nanoseconds(0);
}

void RecordingControl::start_ticker() {
  if (ticker_running_) return;
  ticker_running_ = true;
  auto tick = std::make_shared<std::function<void()>>();
  QPointer<RecordingControl> self(this);
  // Each pending timer holds the task; the task holds itself only weakly.
  *tick = [self, weak = std::weak_ptr(tick)] {
    if (!self) return;
    if (const auto* session = self->stage_.session(); !session || !session->started_at) {
      self->ticker_running_ = false;
      return;
    }
    if (current_phase() == Phase::recording) {
      self->elapsed_seconds_ =
          std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(self->elapsed()).count());
      self->show_elapsed();
    }
    if (const auto task = weak.lock()) QTimer::singleShot(std::chrono::seconds(1), self.data(), [task] { (*task)(); });
  };
  QTimer::singleShot(std::chrono::seconds(1), this, [tick] { (*tick)(); });
}

// ---- pause and resume

void RecordingControl::toggle_pause() {
  if (!recording() || pause_pending()) return;
  const Phase phase = current_phase();
  if (phase != Phase::recording && phase != Phase::paused) return;
  const bool pausing = phase == Phase::recording;
  auto daemon = client();
  if (!daemon) return;
  auto sent = daemon::screen_recorder_call(*daemon, pausing ? Recorder::Method::pause : Recorder::Method::resume,
                                           std::nullopt);
  if (!sent) {
    intents::report_recording_control_failure(sent.error());
    return;
  }
  if (auto* session = stage_.session()) session->pause_pending = true;
  render();
  await_on_pool(std::move(*sent), this, [this, counter = session_counter_, pausing](ReplyResult outcome) {
    apply_pause_reply(counter, pausing, std::move(outcome));
  });
}

void RecordingControl::apply_pause_reply(std::uint64_t session, bool pausing, ReplyResult outcome) {
  auto* begun = stage_.session();
  if (session_counter_ != session || !begun) return;
  begun->pause_pending = false;
  if (!outcome) {
    intents::report_recording_control_failure(outcome.error());
    render();
    return;
  }
  const Phase phase = current_phase();
  if (phase == Phase::stopping) {
    begun->phase_before_stop = pausing ? Phase::paused : Phase::recording;
  } else if (phase == Phase::paused && !pausing) {
    set_phase(Phase::recording);
  } else if (phase == Phase::recording && pausing) {
    set_phase(Phase::paused);
  }
  const auto now = std::chrono::steady_clock::now();
  if (pausing) {
    begun->paused_at = now;
  } else if (begun->paused_at) {
    begun->paused_total += std::chrono::duration_cast<std::chrono::nanoseconds>(now - *begun->paused_at);
    begun->paused_at.reset();
  }
  render();
}

// ---- stop

bool RecordingControl::stop_recording(bool discard) {
  const Phase phase = current_phase();
  if (phase == Phase::stopping) return false;
  if (auto* session = stage_.session(); session && phase == Phase::starting) session->discard_after_start = discard;
  const double active = seconds_of(elapsed());
  if (!state::is_recording()) return report_stop_failure(daemon::DaemonError::message("no recording is active"), false);

  auto daemon = client();
  auto sent = daemon ? daemon::screen_recorder_call(*daemon, Recorder::Method::stop, std::nullopt)
                     : daemon::DaemonResult<daemon::PendingReply>(
                           std::unexpected(daemon::DaemonError::message("Daemon is not available")));
  if (!sent) return report_stop_failure(sent.error(), false);
  auto polled = poll_once(*sent);
  switch (polled.state) {
    case PollState::nothing_yet: {
      set_phase(Phase::stopping);
      if (auto* session = stage_.session()) {
        session->phase_before_stop = phase;
        session->target_closed_while_stopping = false;
      }
      const std::uint64_t session = session_counter_;
      round_trip(std::move(*sent), "The recorder disconnected while stopping", this,
                 [this, session, phase, discard, active](ReplyResult outcome) {
                   finish_stop(session, phase, discard, active, std::move(outcome));
                 });
      render();
      return false;
    }
    case PollState::dropped:
      return report_stop_failure(
          daemon::DaemonError::message(fmt::format("Request dropped: {}.stop", Recorder::module)), false);
    case PollState::replied: break;
  }
  if (!*polled.result) return report_stop_failure(polled.result->error(), false);
  stop_session_idle();
  hand_over(discard, read_stop_reply(**polled.result), active);
  return true;
}

void RecordingControl::finish_stop(std::uint64_t session, Phase phase_at_request, bool discard, double active,
                                   ReplyResult outcome) {
  auto* begun = stage_.session();
  if (session_counter_ != session || !begun) return;
  const std::optional<Phase> before = std::exchange(begun->phase_before_stop, std::nullopt);
  if (outcome) {
    stop_session_idle();
    hand_over(discard, read_stop_reply(*outcome), active);
    return;
  }
  if (current_phase() == Phase::stopping) set_phase(before.value_or(phase_at_request));
  const bool window_closed = std::exchange(begun->target_closed_while_stopping, false);
  const bool ended = report_stop_failure(outcome.error(), window_closed);
  if (window_closed && !ended) stop_recording(discard);
}

bool RecordingControl::report_stop_failure(const daemon::DaemonError& error, bool silent) {
  log::error("recorder", "stop failed: {}", error.text());
  if (target_closed_message_) {
    if (auto message = target_closed_message_->take()) {
      report_recording_failure(*message);
      return true;
    }
  }
  if (ends_recording(error) || daemon_session_over(error)) {
    // Reported once: what the bundle holds stays, the panel is free for a new recording.
    keep_lost_recording(error.text());
    return true;
  }
  if (!silent) {
    notify("Recording not finalized", "Stop failed. The recording controls remain available so you can retry.");
    render();
  }
  // A quit does not wait for a retry; the daemon finishes its files as it ends.
  run_all(std::exchange(quit_waiters_, {}));
  return false;
}

RecordingControl::ClosedRecording RecordingControl::close_recording() {
  ClosedRecording closed;
  if (auto session = stage_.close_session()) {
    closed.folder = std::move(session->bundle_path);
    closed.hold = context_.bundles_in_hand->hold(*closed.folder);
  }
  close_panel_window();
  registry::remove_window(registry::WindowKind::RecordingControl);
  end_session();
  state::apply_settings(context_);
  closed.waiters = std::exchange(quit_waiters_, {});
  return closed;
}

void RecordingControl::keep_lost_recording(const std::string& text) {
  const double active = seconds_of(elapsed());
  end_recording_session();
  // A daemon that is gone took the bubble with it; it is not started again
  // just to hear about it (a request would wait for its start on this thread).
  if (const auto daemon = client(); daemon && daemon->is_running()) {
    hide_camera_preview();
    release_camera_protection();
  } else {
    forget_camera_preview();
  }
  set_phase(Phase::idle);
  keep_failed_recording(text, active);
}

void RecordingControl::keep_failed_recording(const std::string& text, double active) {
  auto [folder, hold, waiters] = close_recording();
  if (!folder) {
    notify("Recording failed", text);
    return run_all(std::move(waiters));
  }
  notify("Recording failed", folder_sentence(text, *folder));
  // A movie that was begun plays up to its last fragment: it goes to the
  // history now, as a stopped one does; the folder stays where the toast says.
  state::AppContext* context = &context_;
  const bool ios = ios_device_id_.has_value();
  run_job<bool>(
      context_.continuations.get(),
      [folder = *folder] {
        std::error_code error;
        return std::filesystem::file_size(folder / "recording.mov", error) > 0 && !error;
      },
      [context, folder = *folder, ios, active, hold = std::move(hold),
       waiters = std::move(waiters)](bool movie) mutable {
        if (!movie) return run_all(std::move(waiters));
        HandOverPorts ports;
        ports.finished = [hold = std::move(hold), waiters = std::move(waiters)]() mutable {
          run_all(std::move(waiters));
        };
        after_stop(*context, folder, StopOutcome{false, std::nullopt, false, ios}, active, std::move(ports));
      });
}

void RecordingControl::apply_daemon_exit(std::uint64_t session) {
  if (session_counter_ != session || !recording()) return;
  // A start under way hears of it through its own reply.
  if (current_phase() == Phase::starting) return;
  keep_lost_recording("The recorder stopped unexpectedly.");
}

void RecordingControl::stop_for_quit(std::function<void()> done) {
  if (!recording()) return done();
  quit_waiters_.push_back(std::move(done));
  // A stop under way hands over and then lets the quit go on.
  if (current_phase() != Phase::stopping) stop_recording(false);
}

void RecordingControl::end_recording_session() {
  raise_session();
  drop_session_listeners();
}

void RecordingControl::report_recording_failure(const std::string& text) {
  const double active = seconds_of(elapsed());
  end_recording_session();
  hide_camera_preview();
  set_phase(Phase::idle);
  // Nothing of the recording is deleted: the toast names where it is.
  keep_failed_recording(text, active);
}

void RecordingControl::stop_session_idle() {
  release_camera_protection();
  set_phase(Phase::idle);
}

void RecordingControl::hand_over(bool discard, RecordingResultView result, double active) {
  if (target_closed_message_) {
    if (auto message = target_closed_message_->take()) {
      report_recording_failure(*message);
      return;
    }
  }
  hide_camera_preview();
  end_recording_session();
  auto [folder, hold, waiters] = close_recording();
  if (!folder) return run_all(std::move(waiters));
  HandOverPorts ports;
  ports.finished = [hold = std::move(hold), waiters = std::move(waiters)]() mutable { run_all(std::move(waiters)); };
  after_stop(context_, *folder,
             StopOutcome{discard, result.duration, result.camera_track_missing, ios_device_id_.has_value()}, active,
             std::move(ports));
}

// ---- cancel before the start

void RecordingControl::cancel() {
  if (recording()) {
    stop_recording(true);
    return;
  }
  begin_stop();
  registry::remove_window(registry::WindowKind::RecordingControl);
  end_session();
}

void RecordingControl::begin_stop() {
  raise_session();
  ++start_generation_;
  stop_countdown();
  cancel_pending_start();
  if (camera_preview_shown_) {
    forget_camera_preview();
    if (!context_.recording_switch.camera_preview_job) hide_camera_preview_async();
  }
  close_panel_window();
}

void RecordingControl::cancel_pending_start() {
  if (!stage_.take_start_pending()) return;
  release_camera_protection();
}

}  // namespace marvokel::recording
