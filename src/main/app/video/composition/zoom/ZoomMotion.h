#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/video/recorder/SideFiles.h"
#include "app/video/timemap/TimeMap.h"
#include "app/windows/video_editor/model/StyleSettings.h"
#include "app/windows/video_editor/model/TimelineItems.h"

// Zoom motion: which zoom level applies at a timeline time and which part of
// the recorded frame is in view. Offsets and focus points are fractions of the
// source frame; a view at level Z covers 1 / Z of each axis.
namespace marvokel::composition {

struct ZoomState {
  double level = 1;
  std::optional<std::size_t> segment;  // index into the segment list
  double in_progress = 1;              // linear, 1 outside the zoom-in
  double in_duration = 0;
  double out_duration = 0;
  double out_progress = 0;  // eased, 0 outside the zoom-out
  bool active = false;
  bool zooming_in = false;
  bool zooming_out = false;
};

// The first segment (list order) with start <= tl <= end decides the state.
ZoomState zoom_state_at(std::span<const model::ZoomSegment> segments, double tl, double default_in,
                        double default_out);

// 2x² below 0.5, else 1 − (2 − 2x)² / 2.
double ease_in_out_quad(double x);

struct DampStep {
  double value = 0;
  double velocity = 0;
};
// One critically damped step of 0.1 s towards `target`.
DampStep smooth_damp(double current, double target, double velocity, double smoothing_time);

double catmull_rom(double p0, double p1, double p2, double p3, double u);

struct ZoomOffsets {
  double x = 0;
  double y = 0;
  bool operator==(const ZoomOffsets&) const = default;
};

// The offsets shown while a transition runs: `offsets` is the full-zoom view
// of size f; `level` the current level.
ZoomOffsets blend_zoom_offsets(const ZoomState& state, ZoomOffsets offsets, double f, double level);

// Absent equals nothing.
bool optional_str_equals(const std::optional<std::string>& value, std::string_view text);

struct NormPoint {
  double x = 0;
  double y = 0;
  bool operator==(const NormPoint&) const = default;
};

// The recorded cursor at a timeline time (mapped to the source), linearly
// interpolated between the bracketing events; none without events or when
// the time does not map.
std::optional<NormPoint> cursor_position_at(std::span<const recorder::CursorEvent> events,
                                            std::span<const video_export::TimeMapEntry> time_map, double tl);

struct FollowSample {
  double time = 0;
  double offset_x = 0;
  double offset_y = 0;
  bool operator==(const FollowSample&) const = default;
};

// Per-segment caches, keyed by segment id; an entry is used only when every
// recorded input equals the current one.
struct CachedFocus {
  ZoomOffsets initial;
  double f = 0;
  double in_duration = 0;
};
struct CachedFollowPath {
  std::vector<FollowSample> samples;
  double f = 0;
  double follow_smoothness = 0;
  double look_ahead = 0;
  ZoomOffsets initial;
};
using FocusCache = std::unordered_map<std::string, CachedFocus>;
using FollowPathCache = std::unordered_map<std::string, CachedFollowPath>;

// Initial offsets of a cursor-follow segment: the centre of the cursor's
// range when it fits half the view, else where the cursor is when the
// zoom-in ends.
ZoomOffsets initial_follow_focus(std::span<const recorder::CursorEvent> events,
                                 std::span<const video_export::TimeMapEntry> time_map, double start, double end,
                                 double f, double in_duration);

struct FollowInputs {
  double start = 0;
  double end = 0;
  double f = 0;
  double follow_smoothness = 0;
  double look_ahead = 0;
  ZoomOffsets initial;
};
// The smoothed view path of one segment, a sample every 0.1 s.
std::vector<FollowSample> follow_path(std::span<const recorder::CursorEvent> events,
                                      std::span<const video_export::TimeMapEntry> time_map,
                                      const FollowInputs& inputs);
// The path's offsets at time tq (Catmull-Rom between samples), clamped to [0, 1 − f].
ZoomOffsets sample_follow_path(std::span<const FollowSample> samples, double tq, double f);

// What the zoom pass reads.
struct ZoomInputs {
  std::span<const model::ZoomSegment> segments;
  const model::ZoomSettings* settings = nullptr;
  const recorder::CursorData* cursor_data = nullptr;  // none without cursor.json
  std::span<const video_export::TimeMapEntry> time_map;
  double source_width = 0;
  double source_height = 0;
};

// The frame's zoom: level z, the blended offsets and the translation
// (tx, ty) = (−ox′ × source width × z, −oy′ × source height × z) applied after
// scaling by z. `computed` is false when no view applies (z = 1, no offsets).
struct ZoomView {
  ZoomState state;
  bool computed = false;
  double level = 1;
  ZoomOffsets offsets;
  double tx = 0;
  double ty = 0;
};

ZoomView zoom_view_at(const ZoomInputs& inputs, FocusCache& focus_cache, FollowPathCache& follow_paths, double tl);

}  // namespace marvokel::composition
