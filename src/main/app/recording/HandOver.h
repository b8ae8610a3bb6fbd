#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/history_store/HistoryItem.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::recording {

// The app's view of the daemon's stop result.
struct RecordingResultView {
  std::optional<double> duration;  // only a finite number above 0
  bool camera_track_missing = false;  // only the boolean true
  friend bool operator==(const RecordingResultView&, const RecordingResultView&) = default;
};

// The app's view of a confirmed stop.
struct StopOutcome {
  bool discarded = false;
  std::optional<double> duration{};  // the reply's duration, only when finite and above zero
  bool camera_track_missing = false;
  bool ios_device = false;  // the panel recorded an iOS device
};

// Where the hand-over's outcomes go; tests replace them. Empty members take
// the defaults named here.
struct HandOverPorts {
  // A message alert, not waited for. Default: dialog::run_on_dialog_thread.
  std::function<void(const std::string& title, const std::string& text)> alert;
  // A toast. Default: the capture coordinator's, else the system notification.
  std::function<void(const std::string& title, const std::string& body)> notify;
  // Opens the recording in the video editor. Default: VideoEditorWindow::open.
  std::function<void(const std::filesystem::path& bundle, bool activate)> open_video_editor;
  // Runs on the UI thread once the discard task or the first-project task
  // has finished everything it does.
  std::function<void()> finished;
};

inline constexpr const char* kCameraMissingTitle = "Camera recording unavailable";
inline constexpr const char* kCameraMissingText = "The recording was saved, but the camera video could not be saved.";
inline constexpr const char* kDiscardFailedTitle = "Recording could not be discarded";

// After a confirmed stop, once the panel has ended its session: deletes a
// discarded bundle, else writes the first project state, adds the recording
// to the history and opens the preview or the video editor. The duration is
// the outcome's, else `elapsed_seconds` (the active time at the stop
// request). An empty `bundle` hands nothing over. UI thread; returns at once,
// the file work runs in the background.
void after_stop(state::AppContext& context, const std::filesystem::path& bundle, StopOutcome outcome,
                double elapsed_seconds, HandOverPorts ports = {});

// The ports given, with the defaults above in place of the empty ones.
HandOverPorts complete_ports(state::AppContext& context, HandOverPorts ports);

// The first-project task's file work (background): automatic zoom from the
// bundle's cursor track when asked, then state.json.
void write_first_project(const std::filesystem::path& bundle, model::VideoEditorState state, bool auto_zoom);

// The first project state of a kept recording, without zoom segments.
model::VideoEditorState first_project_state(double duration, bool ios_device);

// The history entry of a kept recording made at `now`.
history_store::HistoryItem recording_history_item(const std::filesystem::path& bundle, double duration,
                                                  std::chrono::system_clock::time_point now);

}  // namespace marvokel::recording
