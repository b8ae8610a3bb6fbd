#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "app/windows/video_editor/model/VideoEditorState.h"

// Bringing a project into agreement with its recording before it is
// previewed or exported: the source duration, clips past the movie's end, and
// camera segments derived from camera.json.
namespace marvokel::video_export {

struct ReconcileChanges {
  bool source_duration = false;
  bool clips = false;
  bool camera = false;
  bool operator==(const ReconcileChanges&) const = default;
};

// The measured duration was not a finite number above 0.
struct InvalidDuration {
  bool operator==(const InvalidDuration&) const = default;
};

// Reconciles `state` in place against a recording whose decoder measured
// `measured_duration` seconds; camera segments are derived from the
// recording's camera.json only with `may_derive`, a recording path and no
// camera segments yet; last, the camera segments are clamped to the output
// duration. Running it twice changes nothing the second time.
std::expected<ReconcileChanges, InvalidDuration> camera_segments_from_meta(
    const std::optional<std::filesystem::path>& recording, model::VideoEditorState& state, bool may_derive,
    double measured_duration);

}  // namespace marvokel::video_export

namespace marvokel::model {
// Clip lists of the same length with equal ids, times and speeds (a time that
// is not a number equals nothing).
bool segments_equal(std::span<const Segment> a, std::span<const Segment> b);
}  // namespace marvokel::model
