#include "app/video/reconcile/Reconcile.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <fmt/format.h>
#include <string>

#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFiles.h"
#include "app/windows/video_editor/model/TimelineEdits.h"
#include "common/files/FileIo.h"
#include "common/json/Json.h"

namespace marvokel::video_export {

namespace {

constexpr double kMinCameraOverlap = 0.1;

bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

std::optional<recorder::CameraRecordingMeta> read_camera_file(const std::filesystem::path& recording) {
  const auto text = files::read_file(project::camera_data_path(recording));
  if (!text) return std::nullopt;
  const auto value = json::parse_strict(*text);
  if (!value) return std::nullopt;
  if (value->is_object()) {
    if (const auto it = value->find("meta"); it != value->end()) {
      if (auto meta = recorder::read_camera_meta_value(*it)) return std::move(*meta);
    }
  }
  if (auto meta = recorder::read_camera_meta_value(*value)) return std::move(*meta);
  return std::nullopt;
}

std::vector<model::CameraSegment> derive_camera_segments(const recorder::CameraRecordingMeta& meta,
                                                          std::span<const model::Segment> clips) {
  std::vector<recorder::CameraVisibleRange> ranges;
  if (meta.visible_ranges && !meta.visible_ranges->empty()) {
    ranges = *meta.visible_ranges;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.start, b.start) < 0; });
  } else {
    double last_end = 0;
    bool any = false;
    for (const auto& clip : clips) {
      if (std::isnan(clip.original_end)) continue;
      last_end = any ? std::max(last_end, clip.original_end) : clip.original_end;
      any = true;
    }
    ranges.push_back({0, last_end});
  }

  std::vector<model::CameraSegment> segments;
  double position = 0;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const auto& clip = clips[i];
    const double q = clip.speed ? std::max(*clip.speed, 0.01) : 1.0;
    for (std::size_t j = 0; j < ranges.size(); ++j) {
      const auto& range = ranges[j];
      const double lo = std::isnan(clip.original_start) ? range.start : std::max(range.start, clip.original_start);
      const double hi = std::isnan(clip.original_end) ? range.end : std::min(range.end, clip.original_end);
      if (!(hi - lo >= kMinCameraOverlap)) continue;
      segments.push_back({fmt::format("camera-{}-{}", i, j), (lo - clip.original_start) / q + position,
                          (hi - clip.original_start) / q + position});
    }
    position += (clip.original_end - clip.original_start) / q;
  }
  return segments;
}

}  // namespace

std::expected<ReconcileChanges, InvalidDuration> camera_segments_from_meta(
    const std::optional<std::filesystem::path>& recording, model::VideoEditorState& state, bool may_derive,
    double measured_duration) {
  if (!positive_finite(measured_duration)) return std::unexpected(InvalidDuration{});
  ReconcileChanges changes;

  const auto stored = state.source_duration;
  const double source_duration = stored && positive_finite(*stored) ? *stored : measured_duration;
  state.source_duration = source_duration;
  // A stored NaN differs from the value it now holds.
  changes.source_duration = !stored || !(*stored == source_duration);

  std::vector<model::Segment> kept;
  for (const auto& clip : state.segments) {
    const bool valid = std::isfinite(clip.original_start) && clip.original_start >= 0 &&
                       std::isfinite(clip.original_end) && clip.original_start < clip.original_end &&
                       clip.original_end <= source_duration;
    if (valid) kept.push_back(clip);
  }
  if (kept.empty()) kept.push_back(timeline::new_segment_at(source_duration));
  changes.clips = kept.size() != state.segments.size() || !model::segments_equal(kept, state.segments);
  state.segments = std::move(kept);

  if (may_derive && state.camera_segments.empty() && recording) {
    if (const auto meta = read_camera_file(*recording)) {
      state.camera_segments = derive_camera_segments(*meta, state.segments);
      changes.camera = !state.camera_segments.empty();
    }
  }

  const double limit = model::timeline_duration(state.segments, source_duration) + model::VideoEditorState::first_frame_duration(state);
  if (edit::clamp_camera_segments(state.camera_segments, limit)) changes.camera = true;
  return changes;
}

}  // namespace marvokel::video_export

namespace marvokel::model {

bool segments_equal(std::span<const Segment> a, std::span<const Segment> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    const bool same = x.id == y.id && x.original_start == y.original_start && x.original_end == y.original_end &&
                      x.trim_min_start == y.trim_min_start && x.trim_max_end == y.trim_max_end &&
                      x.speed.has_value() == y.speed.has_value() && (!x.speed || *x.speed == *y.speed);
    if (!same) return false;
  }
  return true;
}

}  // namespace marvokel::model
