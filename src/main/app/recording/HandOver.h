#pragma once

#include <filesystem>
#include <optional>

#include "app/config/SettingsConfig.h"

namespace marvokel::state {
struct AppContext;
}

// The hand-over of a confirmed stop: the panel has ended its session and
// closed; the bundle is deleted (discard) or becomes a project with its
// history entry, preview card or video editor.
namespace marvokel::recording {

// The app's view of the daemon's stop result.
struct RecordingResultView {
  std::optional<double> duration;  // only a finite number above 0
  bool camera_track_missing = false;  // only the boolean true
  friend bool operator==(const RecordingResultView&, const RecordingResultView&) = default;
};

struct StoppedRecording {
  bool discard = false;
  RecordingResultView result;
  double elapsed_seconds = 0;  // the app's active time at the stop request
  std::filesystem::path bundle;
  config::SettingsConfig settings;
  bool ios_device = false;  // an iPhone or iPad was recorded
};

// UI thread; returns at once, its file work runs elsewhere.
void after_stop(state::AppContext& context, const StoppedRecording& stopped);

}  // namespace marvokel::recording
