#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/windows/video_editor/model/TimelineItems.h"

// The lookup from a time on the edited (output) timeline, without the
// first-frame lead-in, to a time in the source recording. Built once from the
// clip list and then only read.
namespace marvokel::video_export {

// One kept timeline clip, in clip order. Seconds.
struct TimeMapEntry {
  double source_start = 0;  // the clip's originalStart
  double source_end = 0;    // the clip's originalEnd
  double output_start = 0;  // where the clip begins on the output timeline
  double speed = 1;         // the clip's speed as stored (1 when absent), not clamped

  bool operator==(const TimeMapEntry&) const = default;
};

using TimeMap = std::vector<TimeMapEntry>;

// Clips in order; each advances the output position by its length over
// max(speed, 0.01).
TimeMap build_time_map(std::span<const model::Segment> segments);

// The source time of output time t: the first entry (in order) whose output
// span [output_start, output_start + length / speed) holds t; a speed of
// exactly 0 counts as 1 here. None when no entry holds t.
std::optional<double> output_to_source_time(std::span<const TimeMapEntry> map, double t);

// The output time of source time s: in the first entry (in order) whose
// source span [source_start, source_end) holds s, at the speed the map
// advances by (at least 0.01). None when s lies in no clip (cut away).
std::optional<double> source_to_output_time(std::span<const TimeMapEntry> map, double s);

}  // namespace marvokel::video_export
