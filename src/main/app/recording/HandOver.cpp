#include "app/recording/HandOver.h"

#include <QFuture>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/capture/Coordinator.h"
#include "app/config/ConfigDir.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/history_store/HistoryStore.h"
#include "app/intents/DesktopIconHider.h"
#include "app/state/AppContext.h"
#include "app/system/Dialog.h"
#include "app/system/Notification.h"
#include "app/video/auto_zoom/AutoZoom.h"
#include "app/video/recorder/SideFiles.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "common/files/FileIo.h"
#include "common/thread/OneShot.h"

namespace marvokel::recording {
namespace {

namespace fs = std::filesystem;

config::SettingsConfig settings_snapshot(const state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  return settings ? settings->store()->snapshot() : config::SettingsConfig{};
}

}  // namespace

HandOverPorts complete_ports(state::AppContext& context, HandOverPorts ports) {
  if (!ports.alert)
    ports.alert = [](const std::string& title, const std::string& text) {
      (void)dialog::run_on_dialog_thread(title, text, dialog::AlertLevel::warning);
    };
  if (!ports.notify)
    ports.notify = [&context](const std::string& title, const std::string& body) {
      if (auto* coordinator = capture::find_coordinator(context)) coordinator->notify(title, body);
      else notification::notify_owned(title, body);
    };
  if (!ports.open_video_editor)
    ports.open_video_editor = [&context](const fs::path& bundle, bool activate) {
      video_editor::VideoEditorWindow::open(context, bundle, activate);
    };
  if (!ports.finished) ports.finished = [] {};
  return ports;
}

namespace {

// Discard task: the folder and everything in it go; a folder that is
// already gone is no failure.
void start_discard(state::AppContext& context, const fs::path& bundle, HandOverPorts ports) {
  util::run_job([bundle]() -> std::optional<std::string> {
    std::error_code error;
    fs::remove_all(bundle, error);  // a link is removed as the link
    if (!error || files::is_missing_file_error(error)) return std::nullopt;
    return error.message();
  }).then(context.continuations.get(), [bundle, ports](std::optional<std::string> failure) {
    if (failure)
      ports.notify(kDiscardFailedTitle, fmt::format("Check the recording folder at {}. {}", bundle.string(), *failure));
    ports.finished();
  });
}

}  // namespace

void write_first_project(const fs::path& bundle, model::VideoEditorState state, bool auto_zoom) {
  if (auto_zoom) {
    if (auto track = recorder::load_cursor_data(bundle)) {
      const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch());
      state.zoom_segments = auto_zoom::generate_for_timeline(*track, state.segments, state.source_duration,
                                                             static_cast<std::uint64_t>(now_ms.count()));
      if (!state.zoom_segments.empty()) {
        state.ui.sidebar_open = true;
        state.ui.sidebar_tab = "zoom";
      }
    }
  }
  (void)model::save_state(bundle, state, false);  // the save reports its own failures
}

namespace {

struct FirstProjectTask {
  fs::path bundle;
  model::VideoEditorState state;
  std::optional<history_store::HistoryItem> history_item;
  std::uint64_t history_limit = 0;
  bool auto_zoom = false;
  bool preview_used = false;
  std::shared_ptr<thread::OneShotSender> preview_saving;  // the preview card's "saving" ends with it
};

// RecordingControl::finish_stopped_recording: file work in the background,
// then history and the editor on the UI thread.
void finish_stopped_recording(state::AppContext& context, FirstProjectTask task, HandOverPorts ports) {
  auto shared = std::make_shared<FirstProjectTask>(std::move(task));
  auto after_history = [&context, shared, ports] {
    // An app on its way out (a quit or the session's end) opens no editor.
    if (!shared->preview_used && !context.desktop_icons->quit_requested()) {
      const bool busy = context.overlay_session.active;
      ports.open_video_editor(shared->bundle, !busy);
    }
    if (shared->preview_saving) shared->preview_saving->fire();
    ports.finished();
  };
  util::run_job([shared] { write_first_project(shared->bundle, shared->state, shared->auto_zoom); })
      .then(context.continuations.get(), [&context, shared, ports, after_history] {
        if (!shared->history_item) return after_history();
        auto report_and_go_on = [ports, after_history](const history_store::HistoryAddReport& report) {
          if (auto toast = history_store::report_prune_result(report, "recording"))
            ports.notify(toast->first, toast->second);
          after_history();
        };
        QFuture<history_store::HistoryAddReport> added;
        if (auto* coordinator = capture::find_coordinator(context)) {
          // In line with the screenshots' history updates.
          added = coordinator->spawn_background_job(*shared->history_item,
                                                    coordinator->link_history_update(shared->history_limit));
        } else {
          added = util::run_job([item = *shared->history_item, limit = shared->history_limit] {
            return history_store::add_item(config::config_dir(), item, limit);
          });
        }
        added.then(context.continuations.get(), report_and_go_on);
      });
}

}  // namespace

model::VideoEditorState first_project_state(double duration, bool ios_device) {
  model::VideoEditorState state;
  model::VideoEditorState::reset_to_defaults(state);
  if (ios_device) state.recording_type = "ios-device";
  if (duration > 0) {
    state.source_duration = duration;
    state.segments.push_back(timeline::new_segment_at(duration));
  }
  return state;
}

history_store::HistoryItem recording_history_item(const fs::path& bundle, double duration,
                                                  std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  history_store::HistoryItem item;
  const auto since = now.time_since_epoch();
  // The clock's count is 64-bit nanoseconds, so it always fits.
  item.id = std::to_string(duration_cast<nanoseconds>(since).count());
  item.timestamp = duration_cast<milliseconds>(since).count();
  item.original_path = bundle.string();
  item.kind = history_store::HistoryItemKind::Video;
  item.duration = duration;
  return item;
}

void after_stop(state::AppContext& context, const fs::path& bundle, StopOutcome outcome, double elapsed_seconds,
                HandOverPorts given_ports) {
  double duration = outcome.duration ? *outcome.duration : elapsed_seconds;
  // An active time that is no number has no duration to show.
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  if (bundle.empty()) return;
  HandOverPorts ports = complete_ports(context, std::move(given_ports));

  if (outcome.discarded) return start_discard(context, bundle, std::move(ports));

  if (outcome.camera_track_missing) ports.alert(kCameraMissingTitle, kCameraMissingText);

  const config::SettingsConfig settings = settings_snapshot(context);
  FirstProjectTask task;
  task.bundle = bundle;
  task.state = first_project_state(duration, outcome.ios_device);
  if (settings.history.enabled) {
    task.history_item = recording_history_item(bundle, duration, std::chrono::system_clock::now());
    task.history_limit = history_store::limit_from_setting(settings.history.max_items);
  }
  task.auto_zoom = settings.recording.auto_zoom;
  task.preview_used = settings.recording.show_preview;
  if (task.preview_used) {
    auto [sender, receiver] = thread::make_one_shot();
    task.preview_saving = std::make_shared<thread::OneShotSender>(std::move(sender));
    const std::uint64_t id = preview::next_card_id();
    preview::PreviewCard card = preview::recording_card(id, bundle, preview::Clock::now());
    const preview::Generation generation = card.generation;
    preview::CapturePreviewWindow::build_window(context, id, generation, std::move(card));
    preview::CapturePreviewWindow::watch_saving(id, std::move(receiver), context);
    if (auto* window = preview::CapturePreviewWindow::find_open()) window->start_live_preview(id);
  }
  finish_stopped_recording(context, std::move(task), std::move(ports));
}

}  // namespace marvokel::recording
