#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/video/recorder/SideFiles.h"
#include "app/windows/video_editor/model/TimelineItems.h"

// Automatic zoom: zoom segments derived from where the recorded cursor
// clicked, dragged or scrolled. Pure: reads the cursor data, returns a list.
namespace marvokel::auto_zoom {

enum class ActivityKind : std::uint8_t { Click = 0, Drag = 1, Scroll = 2 };

struct Activity {
  double start = 0;
  double end = 0;
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
  ActivityKind kind = ActivityKind::Click;
  bool operator==(const Activity&) const = default;
};

struct ActivityCluster {
  std::vector<Activity> activities;
  double start = 0;
  double end = 0;
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
  double peak_speed = 0;
};

// Recordings shorter than this get no segments; also the shortest shot.
inline constexpr double kMinShotLength = 2.4;
// Ids of generated segments begin with this.
inline constexpr std::string_view kAutoZoomIdPrefix = "auto-zoom-";

// The segments for a recording's cursor track; ids "auto-zoom-<i>-<seed>".
// Never fails; may be empty.
std::vector<model::ZoomSegment> generate_segments(const recorder::CursorData& data, std::uint64_t seed);

// Box extent / max(duration, 0.35).
double activity_speed(const Activity& activity);
// Distance between the centres of a (earlier) and b / max(gap, 0.35).
double cluster_speed(const Activity& a, const Activity& b);
// Weighted mean of the kinds' levels, capped at 0.7 / peak speed, in steps of 0.05.
double zoom_level_for_activity(const ActivityCluster& cluster);
// (shotStart, shotEnd) of a cluster inside a recording of `duration` seconds.
std::pair<double, double> shot_window(const ActivityCluster& cluster, double duration);

// The cursor track as the edited timeline shows it: each event at the output
// time of its source time through `clips` (events in parts cut away are
// dropped; without clips the times stay; events from `timeline_duration` on
// are dropped too) and `timeline_duration` as its length, so every segment
// generated from it lies inside the timeline.
recorder::CursorData cursor_on_timeline(const recorder::CursorData& data, std::span<const model::Segment> clips,
                                        double timeline_duration);

// generate_segments on the track as the timeline of `clips` shows it; its
// length is the clips' output length, or without clips `source_duration`
// when known, else the track's own.
std::vector<model::ZoomSegment> generate_for_timeline(const recorder::CursorData& data,
                                                      std::span<const model::Segment> clips,
                                                      std::optional<double> source_duration, std::uint64_t seed);

// Copies of the segments the user made (ids not beginning "auto-zoom-").
std::vector<model::ZoomSegment> manual_segments(std::span<const model::ZoomSegment> segments);

}  // namespace marvokel::auto_zoom
