#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "common/json/JsonFwd.h"

// The items of a video project's timeline. Clips (`Segment`) are in source
// time (seconds into the recorded movie); every other item is in output time
// (seconds on the edited timeline). Readers skip unknown keys, accept an
// array by position, and fail on a missing required key or a wrong type.
namespace marvokel::model {

struct Segment {
  std::string id;
  double original_start = 0;
  double original_end = 0;
  double trim_min_start = 0;
  double trim_max_end = 0;
  std::optional<double> speed;  // none means 1.0; written only when set

  // (duration on the timeline, effective speed): the speed floored at 0.01.
  std::pair<double, double> output_duration() const;

  static std::expected<Segment, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const Segment&) const = default;
};

struct FocusPoint {
  double x = 0;
  double y = 0;
  static std::expected<FocusPoint, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const FocusPoint&) const = default;
};

inline constexpr double kDefaultZoomLevel = 1.2;

struct ZoomSegment {
  std::string id;
  double start_time = 0;
  double end_time = 0;
  double zoom_level = kDefaultZoomLevel;
  std::optional<double> transition_in_duration;
  std::optional<double> transition_out_duration;
  std::optional<std::string> target_mode;
  std::optional<FocusPoint> focus_point;

  static std::expected<ZoomSegment, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const ZoomSegment&) const = default;
};

struct CameraSegment {
  std::string id;
  double start_time = 0;
  double end_time = 0;

  static std::expected<CameraSegment, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const CameraSegment&) const = default;
};

struct DrawingSegment {
  std::string id;
  double start_time = 0;
  double end_time = 0;
  double canvas_width = 0;
  double canvas_height = 0;
  editor::AnnotationList annotations;

  static std::expected<DrawingSegment, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const DrawingSegment&) const = default;
};

struct MusicTrack {
  std::string id;
  std::string group_id;
  std::string name;
  std::string source = "music";  // "music", "system" or "mic"
  std::string file_name;
  double volume = 0.8;
  bool enabled = true;
  double start_time = 0;
  double end_time = 0;
  double original_duration = 0;
  double trim_start = 0;
  double trim_end = 0;
  double speed = 1.0;

  static std::expected<MusicTrack, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const MusicTrack&) const = default;
};

// A list of items: the value must be an array; the first bad item fails it.
template <typename Item>
std::expected<std::vector<Item>, std::string> read_item_list(const json::Json& value);
template <typename Item>
json::Json write_item_list(const std::vector<Item>& items);

// The edited timeline's length: the clips' output durations summed when
// there is a clip, else the fallback floored at 0 (a non-number gives 0).
double timeline_duration(std::span<const Segment> segments, double fallback);

// Whether some camera item has start <= t < end.
bool camera_segment_index_at(std::span<const CameraSegment> segments, double t);

// Text test of the audio offer: true unless the source is exactly "system".
bool is_not_system_source(std::string_view source);

// The project's name for titles, history and export file names.
std::string project_display_name(const std::filesystem::path& path);

}  // namespace marvokel::model

namespace marvokel::timeline {
// The clip covering a whole recording of `duration` seconds; its id is
// "segment-" and the bit pattern of the duration as an unsigned integer.
model::Segment new_segment_at(double duration);
}  // namespace marvokel::timeline

namespace marvokel::edit {
// Sum of the clips' output durations; 0 for none.
double total_output_duration(std::span<const model::Segment> segments);
// The editor selects items by exact id.
bool is_selected_id(std::string_view id, std::string_view selected);
}  // namespace marvokel::edit
