#include "app/windows/video_editor/model/TimelineItems.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "app/editor/annotations/AnnotationJson.h"
#include "common/json/Json.h"
#include "common/json/ReadErrors.h"
#include "common/json/RecordFields.h"
#include "common/text/Utf8.h"

namespace marvokel::model {
namespace {

using json::Json;
using json::ReadResult;
using json::RecordFields;

constexpr double kMinimumSpeed = 0.01;

// Runs the reads in order and stops at the first failure.
template <typename... Reads>
ReadResult all_of(Reads&&... reads) {
  ReadResult result;
  (void)((result = reads(), result.has_value()) && ...);
  return result;
}

// A required field read with `reader`.
template <typename T, typename Reader>
auto required(const RecordFields& fields, std::size_t index, T& out, Reader reader) {
  return [&fields, index, &out, reader]() -> ReadResult {
    auto field = fields.required(index);
    if (!field) return std::unexpected(field.error());
    return reader(*field, out);
  };
}

template <typename T, typename Reader>
auto optional(const RecordFields& fields, std::size_t index, T& out, Reader reader) {
  return [&fields, index, &out, reader]() -> ReadResult { return reader(fields[index], out); };
}

constexpr auto number = [](const Json* f, double& out) { return json::read_number(f, out); };
constexpr auto text = [](const Json* f, std::string& out) { return json::read_text(f, out); };
constexpr auto flag = [](const Json* f, bool& out) { return json::read_flag(f, out); };
constexpr auto optional_number = [](const Json* f, std::optional<double>& out) {
  return json::read_optional_number(f, out);
};
constexpr auto optional_text = [](const Json* f, std::optional<std::string>& out) {
  return json::read_optional_text(f, out);
};

// The last path component, trailing separators ignored; none for "..", "/"
// or an empty path.
std::optional<std::string_view> file_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == ".." || name == "/") return std::nullopt;
  return name;
}

std::optional<std::string_view> parent_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return file_name(path.substr(0, slash == 0 ? 1 : slash));
}

constexpr std::string_view kBundleSuffix = ".marvokel";

}  // namespace

// ---- Segment ----------------------------------------------------------------

std::pair<double, double> Segment::output_duration() const {
  const double rate = speed ? std::max(*speed, kMinimumSpeed) : 1.0;
  return {std::max(original_end - original_start, 0.0) / rate, rate};
}

std::expected<Segment, std::string> Segment::deserialize(const Json& value) {
  static constexpr std::array<std::string_view, 6> kKeys{"id",          "originalStart", "originalEnd",
                                                         "trimMinStart", "trimMaxEnd",   "speed"};
  auto f = RecordFields::read(value, "struct Segment", kKeys);
  if (!f) return std::unexpected(f.error());
  Segment s;
  ReadResult r = all_of(required(*f, 0, s.id, text), required(*f, 1, s.original_start, number),
                        required(*f, 2, s.original_end, number), optional(*f, 3, s.trim_min_start, number),
                        optional(*f, 4, s.trim_max_end, number), optional(*f, 5, s.speed, optional_number));
  if (!r) return std::unexpected(r.error());
  return s;
}

Json Segment::serialize() const {
  Json out = Json::object();
  out["id"] = id;
  out["originalStart"] = original_start;
  out["originalEnd"] = original_end;
  out["trimMinStart"] = trim_min_start;
  out["trimMaxEnd"] = trim_max_end;
  if (speed) out["speed"] = *speed;
  return out;
}

// ---- FocusPoint, ZoomSegment ------------------------------------------------

std::expected<FocusPoint, std::string> FocusPoint::deserialize(const Json& value) {
  static constexpr std::array<std::string_view, 2> kKeys{"x", "y"};
  auto f = RecordFields::read(value, "struct FocusPoint", kKeys);
  if (!f) return std::unexpected(f.error());
  FocusPoint p;
  ReadResult r = all_of(required(*f, 0, p.x, number), required(*f, 1, p.y, number));
  if (!r) return std::unexpected(r.error());
  return p;
}

Json FocusPoint::serialize() const {
  Json out = Json::object();
  out["x"] = x;
  out["y"] = y;
  return out;
}

std::expected<ZoomSegment, std::string> ZoomSegment::deserialize(const Json& value) {
  static constexpr std::array<std::string_view, 8> kKeys{
      "id",        "startTime",           "endTime",    "zoomLevel", "transitionInDuration",
      "transitionOutDuration", "targetMode", "focusPoint"};
  auto f = RecordFields::read(value, "struct ZoomSegment", kKeys);
  if (!f) return std::unexpected(f.error());
  ZoomSegment z;
  auto focus = [&]() -> ReadResult {
    const Json* field = (*f)[7];
    if (!field || field->is_null()) return {};
    auto point = FocusPoint::deserialize(*field);
    if (!point) return std::unexpected(point.error());
    z.focus_point = *point;
    return {};
  };
  ReadResult r = all_of(required(*f, 0, z.id, text), required(*f, 1, z.start_time, number),
                        required(*f, 2, z.end_time, number), optional(*f, 3, z.zoom_level, number),
                        optional(*f, 4, z.transition_in_duration, optional_number),
                        optional(*f, 5, z.transition_out_duration, optional_number),
                        optional(*f, 6, z.target_mode, optional_text), focus);
  if (!r) return std::unexpected(r.error());
  return z;
}

Json ZoomSegment::serialize() const {
  Json out = Json::object();
  out["id"] = id;
  out["startTime"] = start_time;
  out["endTime"] = end_time;
  out["zoomLevel"] = zoom_level;
  if (transition_in_duration) out["transitionInDuration"] = *transition_in_duration;
  if (transition_out_duration) out["transitionOutDuration"] = *transition_out_duration;
  if (target_mode) out["targetMode"] = *target_mode;
  if (focus_point) out["focusPoint"] = focus_point->serialize();
  return out;
}

// ---- CameraSegment, DrawingSegment ------------------------------------------

std::expected<CameraSegment, std::string> CameraSegment::deserialize(const Json& value) {
  static constexpr std::array<std::string_view, 3> kKeys{"id", "startTime", "endTime"};
  auto f = RecordFields::read(value, "struct CameraSegment", kKeys);
  if (!f) return std::unexpected(f.error());
  CameraSegment c;
  ReadResult r = all_of(required(*f, 0, c.id, text), required(*f, 1, c.start_time, number),
                        required(*f, 2, c.end_time, number));
  if (!r) return std::unexpected(r.error());
  return c;
}

Json CameraSegment::serialize() const {
  Json out = Json::object();
  out["id"] = id;
  out["startTime"] = start_time;
  out["endTime"] = end_time;
  return out;
}

std::expected<DrawingSegment, std::string> DrawingSegment::deserialize(const Json& value) {
  static constexpr std::array<std::string_view, 6> kKeys{"id",          "startTime",    "endTime",
                                                         "canvasWidth", "canvasHeight", "annotations"};
  auto f = RecordFields::read(value, "struct DrawingSegment", kKeys);
  if (!f) return std::unexpected(f.error());
  DrawingSegment d;
  auto annotations = [&]() -> ReadResult {
    const Json* field = (*f)[5];
    if (!field) return {};
    auto list = annotations::read_annotation_list(*field);
    if (!list) return std::unexpected(list.error());
    d.annotations = std::move(*list);
    return {};
  };
  ReadResult r = all_of(required(*f, 0, d.id, text), required(*f, 1, d.start_time, number),
                        required(*f, 2, d.end_time, number), optional(*f, 3, d.canvas_width, number),
                        optional(*f, 4, d.canvas_height, number), annotations);
  if (!r) return std::unexpected(r.error());
  return d;
}

Json DrawingSegment::serialize() const {
  Json out = Json::object();
  out["id"] = id;
  out["startTime"] = start_time;
  out["endTime"] = end_time;
  out["canvasWidth"] = canvas_width;
  out["canvasHeight"] = canvas_height;
  out["annotations"] = annotations::annotation_list_to_json(annotations);
  return out;
}

// ---- MusicTrack ---------------------------------------------------------------

std::expected<MusicTrack, std::string> MusicTrack::deserialize(const Json& value) {
  static constexpr std::array<std::string_view, 13> kKeys{
      "id",      "groupId",   "name",    "source",           "fileName",  "volume",  "enabled",
      "startTime", "endTime", "originalDuration", "trimStart", "trimEnd", "speed"};
  auto f = RecordFields::read(value, "struct MusicTrack", kKeys);
  if (!f) return std::unexpected(f.error());
  MusicTrack m;
  ReadResult r = all_of(
      required(*f, 0, m.id, text), optional(*f, 1, m.group_id, text), optional(*f, 2, m.name, text),
      optional(*f, 3, m.source, text), optional(*f, 4, m.file_name, text), optional(*f, 5, m.volume, number),
      optional(*f, 6, m.enabled, flag), optional(*f, 7, m.start_time, number), optional(*f, 8, m.end_time, number),
      optional(*f, 9, m.original_duration, number), optional(*f, 10, m.trim_start, number),
      optional(*f, 11, m.trim_end, number), optional(*f, 12, m.speed, number));
  if (!r) return std::unexpected(r.error());
  return m;
}

Json MusicTrack::serialize() const {
  Json out = Json::object();
  out["id"] = id;
  out["groupId"] = group_id;
  out["name"] = name;
  out["source"] = source;
  out["fileName"] = file_name;
  out["volume"] = volume;
  out["enabled"] = enabled;
  out["startTime"] = start_time;
  out["endTime"] = end_time;
  out["originalDuration"] = original_duration;
  out["trimStart"] = trim_start;
  out["trimEnd"] = trim_end;
  out["speed"] = speed;
  return out;
}

// ---- Lists ----------------------------------------------------------------------

template <typename Item>
std::expected<std::vector<Item>, std::string> read_item_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<Item> items;
  items.reserve(value.size());
  for (const Json& element : value) {
    auto item = Item::deserialize(element);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

template <typename Item>
Json write_item_list(const std::vector<Item>& items) {
  Json out = Json::array();
  for (const Item& item : items) out.push_back(item.serialize());
  return out;
}

template std::expected<std::vector<Segment>, std::string> read_item_list<Segment>(const Json&);
template std::expected<std::vector<ZoomSegment>, std::string> read_item_list<ZoomSegment>(const Json&);
template std::expected<std::vector<CameraSegment>, std::string> read_item_list<CameraSegment>(const Json&);
template std::expected<std::vector<DrawingSegment>, std::string> read_item_list<DrawingSegment>(const Json&);
template std::expected<std::vector<MusicTrack>, std::string> read_item_list<MusicTrack>(const Json&);
template Json write_item_list<Segment>(const std::vector<Segment>&);
template Json write_item_list<ZoomSegment>(const std::vector<ZoomSegment>&);
template Json write_item_list<CameraSegment>(const std::vector<CameraSegment>&);
template Json write_item_list<DrawingSegment>(const std::vector<DrawingSegment>&);
template Json write_item_list<MusicTrack>(const std::vector<MusicTrack>&);

// ---- Queries ----------------------------------------------------------------------

double timeline_duration(std::span<const Segment> segments, double fallback) {
  if (!segments.empty()) return edit::total_output_duration(segments);
  if (std::isnan(fallback)) return 0;
  return std::max(fallback, 0.0);
}

bool camera_segment_index_at(std::span<const CameraSegment> segments, double t) {
  return std::any_of(segments.begin(), segments.end(),
                     [t](const CameraSegment& c) { return c.start_time <= t && t < c.end_time; });
}

bool is_not_system_source(std::string_view source) { return source != "system"; }

std::string project_display_name(const std::filesystem::path& path) {
  const std::string& whole = path.native();
  auto valid = [](std::string_view name) { return text::is_valid_utf8(name) ? std::string(name) : std::string(); };
  if (auto parent = parent_name(whole); parent && parent->ends_with(kBundleSuffix))
    return valid(parent->substr(0, parent->size() - kBundleSuffix.size()));
  auto name = file_name(whole);
  if (!name || !text::is_valid_utf8(*name)) return {};
  if (name->ends_with(kBundleSuffix)) return valid(name->substr(0, name->size() - kBundleSuffix.size()));
  const std::size_t dot = name->rfind('.');
  if (dot != std::string_view::npos && dot > 0) return std::string(name->substr(0, dot));
  return std::string(*name);
}

}  // namespace marvokel::model

namespace marvokel::timeline {

model::Segment new_segment_at(double duration) {
  model::Segment s;
  s.id = "segment-" + std::to_string(std::bit_cast<std::uint64_t>(duration));
  s.original_start = 0;
  s.original_end = duration;
  s.trim_min_start = 0;
  s.trim_max_end = duration;
  return s;
}

}  // namespace marvokel::timeline

namespace marvokel::edit {

double total_output_duration(std::span<const model::Segment> segments) {
  double total = 0;
  for (const auto& s : segments) total += s.output_duration().first;
  return total;
}

bool is_selected_id(std::string_view id, std::string_view selected) { return id == selected; }

}  // namespace marvokel::edit
