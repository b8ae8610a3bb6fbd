// From Start to a running recording: the countdown, the overlay hand-off,
// capture exclusion and outline, camera protection, the bundle folder and
// the screen-recorder "start" request with its reply.
#include <QTimer>

#include <cstdio>

#include <fmt/format.h>

#include "app/capture/CaptureGenerations.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/recording/BarRules.h"
#include "app/recording/BundleFolder.h"
#include "app/recording/RecordingControl.h"
#include "app/recording/RecordingShell.h"
#include "app/recording/ReplyTasks.h"
#include "app/recording/StartRequest.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/state/RecordingPhase.h"
#include "app/ui/menu/MenuState.h"
#include "app/util/JobPool.h"
#include "app/util/UiThread.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "common/protocol/ErrorCodes.h"

namespace marvokel::recording {
namespace {

using Recorder = protocol::DaemonContract::ScreenRecorder;
using Overlay = protocol::DaemonContract::RecordingOverlay;

config::SettingsConfig settings_of(const state::AppContext& context) {
  const auto handle = state::handles(context).settings;
  return handle ? handle->store()->snapshot() : config::SettingsConfig{};
}

}  // namespace

// ---- countdown

bool RecordingControl::can_start() const {
  return !camera_pending_ && stage_.ready() && !context_.recording_switch.busy &&
         !context_.overlay_session.request_in_flight;
}

void RecordingControl::start_countdown() {
  if (!can_start()) return;
  ++device_list_generation_;
  const std::uint32_t delay = countdown_seconds(settings_of(context_).recording.start_delay);
  if (delay == 0) {
    begin_start();
    return;
  }
  const std::uint64_t generation = ++start_generation_;
  stage_.begin_countdown(std::chrono::steady_clock::now() + std::chrono::seconds(delay), delay);
  setFocus(Qt::OtherFocusReason);
  sync_panel_frame(false);
  render();

  // The task holds the panel weakly and re-checks the generation every tick.
  // Each pending timer holds the task; the task holds itself only weakly.
  auto tick = std::make_shared<std::function<void()>>();
  QPointer<RecordingControl> self(this);
  *tick = [self, generation, weak = std::weak_ptr(tick)] {
    if (!self || self->start_generation_ != generation) return;
    const auto remaining = self->countdown_tick();
    const auto task = weak.lock();
    if (!remaining || !task) return;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(*remaining);
    const auto part = *remaining - whole;
    const auto wait = part.count() > 0 ? part : std::chrono::nanoseconds(std::chrono::seconds(1));
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(wait) + std::chrono::milliseconds(1),
                       self.data(), [task] { (*task)(); });
  };
  (*tick)();
}

std::optional<std::chrono::nanoseconds> RecordingControl::countdown_tick() {
  auto* countdown = stage_.countdown();
  if (!countdown) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  const auto remaining = countdown->deadline > now ? countdown->deadline - now : std::chrono::nanoseconds(0);
  if (remaining.count() > 0) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining);
    const std::uint32_t shown = std::uint32_t(seconds.count()) + (remaining > seconds ? 1 : 0);
    if (countdown->seconds_shown != shown) {
      countdown->seconds_shown = shown;
      render();
    }
    return remaining;
  }
  stop_countdown();
  begin_start();
  sync_panel_frame(false);
  render();
  return std::nullopt;
}

// ---- step 1: overlay hand-off

void RecordingControl::begin_start() {
  if (capture::session_overlays(context_).empty()) {
    prepare_exclusions();
    return;
  }
  const std::uint64_t generation = start_generation_;
  // While the handle is stored, Start stays disabled.
  context_.overlay_session.request_in_flight = std::make_shared<const bool>(true);
  render();
  const auto held = capture::take_overlay_session(context_);
  if (held) capture::record_generation(context_, *held);
  auto daemon = client();
  // Through the generations, so that a later capture knows it is released.
  auto generations = state::handles(context_).capture_generations;
  run_job<bool>(
      this,
      [daemon, generations, held] {
        return !held || (daemon && generations && generations->release_when_done(*daemon, *held));
      },
      [this, generation, held](bool released) {
        context_.overlay_session.request_in_flight.reset();
        if (released && held) capture::settle_capture_generation(context_, held, true);
        if (recording() || start_generation_ != generation) return;
        if (released) {
          prepare_exclusions();
        } else {
          notify("Recording failed", "Could not release the frozen screen");
          render();
        }
      });
}

// ---- step 2: capture exclusion and outline

void RecordingControl::prepare_exclusions() {
  if (ios_device_id_) {
    capture_end_overlay_session(context_);
    protect_camera_preview({});
    return;
  }
  std::vector<std::uint32_t> excluded;
  if (!target_.window_id) {
    const auto number = window_number_source ? window_number_source() : std::nullopt;
    if (!number) {
      notify("Recording failed", "Could not protect the recording controls from capture");
      return;
    }
    excluded.push_back(*number);
  }
  if (context_.overlay_session.recording_outline_shown) {
    protect_camera_preview(std::move(excluded));
    return;
  }
  const std::uint64_t generation = start_generation_;
  context_.overlay_session.request_in_flight = std::make_shared<const bool>(true);
  auto daemon = client();
  const TargetRect rect = target_.rect;
  run_job<bool>(
      this,
      [daemon, rect] {
        if (!daemon || !daemon->check_running()) return false;
        json::Json params = json::Json::object();
        params["x"] = rect.x;
        params["y"] = rect.y;
        params["width"] = rect.width;
        params["height"] = rect.height;
        const auto reply = daemon->request(
            Overlay::module, protocol::DaemonContract::rawValue<Overlay>(Overlay::Method::show), std::move(params));
        if (!reply) return false;
        const auto shown = daemon::read_visibility_reply(*reply);
        return shown && shown->visible;
      },
      [this, generation, excluded = std::move(excluded)](bool visible) mutable {
        context_.overlay_session.request_in_flight.reset();
        if (recording() || start_generation_ != generation) return;
        if (visible) {
          context_.overlay_session.recording_outline_shown = true;
          if (context_.actions.end_overlay_session) context_.actions.end_overlay_session();
          protect_camera_preview(std::move(excluded));
        } else {
          intents::begin_recording_switch(std::nullopt, context_);
          sync_shell(context_);
          notify("Recording failed", "Could not show the recording overlay");
          render();
        }
      });
}

// ---- step 3: preview protection, then bundle and start

void RecordingControl::protect_camera_preview(std::vector<std::uint32_t> excluded) {
  auto daemon = client();
  auto sent = daemon ? daemon::set_camera_content_protection(*daemon, true)
                     : daemon::DaemonResult<daemon::PendingReply>(
                           std::unexpected(daemon::DaemonError::message("Daemon is not available")));
  if (!sent) {
    report_protection_failure(sent.error());
    return;
  }
  // Only from a ready panel: a start prepared already goes on alone.
  if (!stage_.begin_start_pending()) return;
  render();
  spawn_start_task(std::move(excluded), start_generation_, std::move(*sent));
}

void RecordingControl::spawn_start_task(std::vector<std::uint32_t> excluded, std::uint64_t generation,
                                        daemon::PendingReply protection) {
  await_on_pool(std::move(protection), this, [this, excluded = std::move(excluded), generation](ReplyResult reply) mutable {
    if (!start_pending() || start_generation_ != generation) return;
    if (!reply) {
      stage_.take_start_pending();
      report_protection_failure(reply.error());
      return;
    }
    const config::StorageConfig storage = settings_of(context_).storage;
    QPointer<RecordingControl> self(this);
    run_job<std::expected<std::filesystem::path, BundleError>>(
        context_.continuations.get(), [storage] { return recording_bundle_path(storage); },
        [self, excluded = std::move(excluded), generation](std::expected<std::filesystem::path, BundleError> bundle) mutable {
          const bool waiting = self && self->start_pending() && self->start_generation_ == generation;
          if (!waiting) {
            // Abandoned meanwhile: the new, empty folder goes again.
            if (bundle) {
              util::job_pool()->start([folder = *bundle] { (void)remove_empty_folder(folder); });
            }
            return;
          }
          self->start_recording(std::move(excluded), generation, std::move(bundle));
        });
  });
}

void RecordingControl::report_protection_failure(const daemon::DaemonError& error) {
  release_camera_protection();
  finish_recording_selection(ios_device_id_.has_value(), context_);
  sync_shell(context_);
  notify("Recording failed", fmt::format("Camera preview protection failed: {}", error.text()));
  render();
}

void RecordingControl::release_camera_protection() {
  auto daemon = client();
  if (!daemon) return;
  auto sent = daemon::set_camera_content_protection(*daemon, false);
  if (!sent) {
    log::error("recorder", "camera content protection failed: {}", sent.error().text());
    return;
  }
  await_on_pool(std::move(*sent), context_.continuations.get(), [](const ReplyResult& reply) {
    if (!reply) log::error("recorder", "camera content protection failed: {}", reply.error().text());
  });
}

// ---- the start request

void RecordingControl::start_recording(std::vector<std::uint32_t> excluded, std::uint64_t generation,
                                       std::expected<std::filesystem::path, BundleError> bundle) {
  if (start_generation_ != generation || !stage_.take_start_pending()) return;
  if (!bundle) {
    log::error("recorder", "{}", bundle.error().text);
    release_camera_protection();
    restore_if_idle();
    sync_shell(context_);
    notify("Recording failed", bundle.error().text);
    render();
    return;
  }
  const std::filesystem::path folder = *bundle;
  const config::SettingsConfig settings = settings_of(context_);
  const std::uint64_t session = raise_session();
  target_closed_message_ = std::make_shared<TargetClosedSlot>();
  register_error_listener(session);

  if (state::is_recording()) {
    report_start_failure(folder, daemon::DaemonError::message("a recording is already active"), false);
    return;
  }
  StartInputs inputs{target_.rect, target_.display_id, target_.window_id, std::move(excluded), system_audio_,
                     microphone_,  camera_,           ios_device_id_,    ios_device_name_,    folder};
  auto daemon = client();
  std::optional<daemon::DaemonError> failure;
  std::optional<daemon::PendingReply> pending;
  if (const auto invalid = check_start(inputs, settings.recording)) {
    failure = daemon::DaemonError::message(*invalid);
  } else if (!daemon) {
    failure = daemon::DaemonError::message("Daemon is not available");
  } else if (auto running = daemon->check_running(); !running) {
    failure = running.error();
  } else if (auto sent = daemon->start_request(Recorder::module,
                                               protocol::DaemonContract::rawValue<Recorder>(Recorder::Method::start),
                                               start_params(inputs, settings.recording));
             !sent) {
    failure = sent.error();
  } else {
    pending = std::move(*sent);
  }

  bool immediate = false;
  if (pending) {
    auto polled = poll_once(*pending);
    if (polled.state == PollState::dropped) {
      failure = daemon::DaemonError::message(fmt::format("Request dropped: {}.start", Recorder::module));
    } else if (polled.state == PollState::replied && !*polled.result) {
      failure = polled.result->error();
    } else {
      immediate = polled.state == PollState::replied;
    }
  }
  if (failure) {
    report_start_failure(folder, failure->with_context("screen-recorder start failed"), pending.has_value());
    return;
  }

  set_phase(immediate ? Phase::recording : Phase::starting);
  if (immediate && camera_ && !camera_preview_shown_) {
    if (const auto error = show_camera_preview())
      log::error("recorder", "camera-preview show failed: {}", error->text());
  }
  if (target_.kind == kWindowTarget && target_.window_id) {
    if (!outline_recording_target(*target_.window_id, context_))
      log::error("recording-overlay", "failed to outline window {}", *target_.window_id);
  }
  sync_shell(context_);
  RecordingSession begun;
  begun.bundle_path = folder;
  begun.camera_at_start = camera_;
  if (immediate) begun.started_at = std::chrono::steady_clock::now();
  stage_.begin_session(std::move(begun));
  elapsed_seconds_ = 0;
  sync_panel_frame(pending_menu_.has_value() || (menu_ && menu_->is_visible()));
  state::apply_settings(context_);
  render();

  if (immediate) {
    start_ticker();
  } else {
    round_trip(
        std::move(*pending), "The recorder disconnected while starting", this,
        [this, session](ReplyResult outcome) { finish_start(session, std::move(outcome)); }, ReplyWait::client_limit);
  }
}

void RecordingControl::finish_start(std::uint64_t session, ReplyResult outcome) {
  auto* begun = stage_.session();
  if (session_counter_ != session || !begun) return;
  if (outcome) {
    const std::optional<bool> discard = std::exchange(begun->discard_after_start, std::nullopt);
    const bool stop_requested = begun->phase_before_stop.has_value();
    if (auto error = std::exchange(begun->start_error, std::nullopt); error && !stop_requested) {
      // The daemon stops after such an error itself; the stop sent here makes
      // sure of it, so that the next start is not refused.
      send_abandoned_stop();
      report_recording_failure(*error);
      return;
    }
    if (begun->phase_before_stop == Phase::starting) {
      begun->phase_before_stop = Phase::recording;
    } else {
      confirm_start_phase();
    }
    begun->started_at = std::chrono::steady_clock::now();
    log::info("recorder", "recording started");
    if (!stop_requested && camera_ && !camera_preview_shown_) {
      if (const auto error = show_camera_preview())
        log::error("recorder", "camera-preview show failed: {}", error->text());
    }
    start_ticker();
    render();
    // Looked up again: the calls above reach out to the daemon and the shell.
    begun = stage_.session();
    if (begun && std::exchange(begun->target_closed_while_starting, false)) {
      if (current_phase() == Phase::stopping) {
        begun->target_closed_while_stopping = true;
      } else {
        stop_recording(discard.value_or(false));
      }
    }
    return;
  }
  const auto* rpc = outcome.error().rpc_error();
  const bool unavailable = rpc && rpc->code == protocol::error_code::kDaemonUnavailable;
  if (unavailable) release_camera_protection();
  if (unavailable && !begun->phase_before_stop && !begun->discard_after_start) {
    std::filesystem::path folder = begun->bundle_path;
    set_phase(Phase::idle);
    report_start_failure(std::move(folder), outcome.error(), true);
    return;
  }
  send_abandoned_stop();
  report_recording_failure(rpc ? rpc->message : outcome.error().text());
}

void RecordingControl::report_start_failure(std::filesystem::path folder, const daemon::DaemonError& error,
                                            bool start_sent) {
  log::error("recorder", "{}", error.text());
  raise_session();
  drop_session_listeners();
  // A start that timed out may still come up in the daemon: without this
  // stop it would record on unseen and refuse every later start.
  if (start_sent) send_abandoned_stop();

  std::string body;
  const auto* rpc = error.rpc_error();
  const std::string& text = error.text();
  // Only an unreachable daemon wrote nothing for certain; any other failure
  // names the folder, where the daemon may have begun its files.
  if (rpc && rpc->code == protocol::error_code::kDaemonUnavailable && remove_empty_folder(folder)) {
    body = text;
  } else {
    body = folder_sentence(text, folder);
  }
  stage_.close_session();

  if (target_.kind == kWindowTarget && rpc && rpc->code == protocol::error_code::kTargetClosed) {
    auto waiters = std::exchange(quit_waiters_, {});
    cancel();
    notify("Window closed", body);
    state::apply_settings(context_);
    for (auto& waiter : waiters) waiter();
    return;
  }
  finish_recording_selection(ios_device_id_.has_value(), context_);
  sync_shell(context_);
  sync_panel_frame(pending_menu_.has_value() || (menu_ && menu_->is_visible()));
  notify("Recording failed", body);
  state::apply_settings(context_);
  render();
  auto waiters = std::exchange(quit_waiters_, {});
  for (auto& waiter : waiters) waiter();
}

// ---- session bookkeeping and the session's error events

void RecordingControl::send_abandoned_stop() {
  auto daemon = client();
  // A daemon that is gone records nothing; none is started just for this.
  if (!daemon || !daemon->is_running()) return;
  auto sent = daemon::screen_recorder_call(*daemon, Recorder::Method::stop, std::nullopt);
  if (!sent) {
    log::error("recorder", "stop after a failure: {}", sent.error().text());
    return;
  }
  await_on_pool(std::move(*sent), context_.continuations.get(), [](const ReplyResult& reply) {
    if (!reply) log::error("recorder", "stop after a failure: {}", reply.error().text());
  });
}

std::uint64_t RecordingControl::raise_session() { return ++session_counter_; }

void RecordingControl::drop_session_listeners() {
  error_listener_.reset();
  target_closed_message_.reset();
}

void RecordingControl::register_error_listener(std::uint64_t session) {
  auto daemon = client();
  if (!daemon) return;
  QPointer<RecordingControl> self(this);
  std::weak_ptr<TargetClosedSlot> slot = target_closed_message_;
  error_listener_ = daemon->subscribe([self, slot, session](const std::string& event, const json::Json& data) {
    const bool exited = event == protocol::DaemonContract::System::exitEvent;
    if (event != "screen-recorder:error" && !exited) return;
    std::string code, message = "Recording failed";
    if (data.is_object()) {
      if (const auto it = data.find("code"); it != data.end() && it->is_string()) code = it->get<std::string>();
      if (const auto it = data.find("message"); it != data.end() && it->is_string()) message = it->get<std::string>();
    }
    if (exited) {
      util::post_to_ui([self, session] {
        if (self) self->apply_daemon_exit(session);
      });
      return;
    }
    if (code == protocol::error_code::kTargetClosed) {
      if (auto held = slot.lock()) held->store_first(message);
    }
    util::post_to_ui([self, session, code, message] {
      if (self) self->apply_session_error(session, code, message);
    });
  });
}

void RecordingControl::apply_session_error(std::uint64_t session, const std::string& code, const std::string& message) {
  auto* begun = stage_.session();
  if (session_counter_ != session || !begun) return;
  const Phase phase = current_phase();
  if (phase == Phase::starting) {
    if (code == protocol::error_code::kTargetClosed) {
      begun->target_closed_while_starting = true;
    } else if (!begun->start_error) {
      // Ends the start once its reply is in (it may arrive before the reply).
      begun->start_error = message;
    }
    return;
  }
  if (code == protocol::error_code::kTargetClosed) {
    if (phase == Phase::stopping) begun->target_closed_while_stopping = true;
    else stop_recording(false);
    return;
  }
  if (phase != Phase::stopping) {
    // The daemon stops after such an error itself; this stop makes sure of
    // it (an error at the very start may be taken for one while recording).
    send_abandoned_stop();
    report_recording_failure(message);
  }
}

void RecordingControl::apply_target_closed(std::uint64_t window_id) {
  if (recording() || target_.kind != kWindowTarget || target_.window_id != window_id) return;
  cancel();
  notify("Window closed", "The selected window closed before recording started.");
  state::apply_settings(context_);
}

}  // namespace marvokel::recording
