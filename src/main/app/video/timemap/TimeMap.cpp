#include "app/video/timemap/TimeMap.h"

#include <algorithm>

namespace marvokel::video_export {

TimeMap build_time_map(std::span<const model::Segment> segments) {
  TimeMap map;
  map.reserve(segments.size());
  double position = 0;
  for (const model::Segment& clip : segments) {
    const double speed = clip.speed.value_or(1.0);
    map.push_back({clip.original_start, clip.original_end, position, speed});
    position += (clip.original_end - clip.original_start) / std::max(speed, 0.01);
  }
  return map;
}

std::optional<double> output_to_source_time(std::span<const TimeMapEntry> map, double t) {
  for (const TimeMapEntry& entry : map) {
    const double speed = entry.speed == 0 ? 1.0 : entry.speed;
    if (t >= entry.output_start && t < entry.output_start + (entry.source_end - entry.source_start) / speed) {
      return entry.source_start + (t - entry.output_start) * speed;
    }
  }
  return std::nullopt;
}

std::optional<double> source_to_output_time(std::span<const TimeMapEntry> map, double s) {
  for (const TimeMapEntry& entry : map) {
    if (s >= entry.source_start && s < entry.source_end)
      return entry.output_start + (s - entry.source_start) / std::max(entry.speed, 0.01);
  }
  return std::nullopt;
}

}  // namespace marvokel::video_export
