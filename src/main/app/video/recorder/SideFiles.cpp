#include "app/video/recorder/SideFiles.h"

#include <array>

#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFileReading.h"
#include "common/json/RyuLayout.h"
#include "common/json/ReadErrors.h"
#include "common/json/RecordFields.h"
#include "common/json/RecordReaders.h"

namespace marvokel::recorder {
namespace {

using json::Json;
using json::ReadResult;
using json::RecordFields;
using json::first_error;
using json::read_list;
using json::read_nested;
using json::read_optional_nested;

template <typename T>
using Read = std::expected<T, std::string>;

Read<Size> read_size(const Json& value) {
  static constexpr std::array<std::string_view, 2> kKeys{"width", "height"};
  auto f = RecordFields::read(value, "struct Size", kKeys);
  if (!f) return std::unexpected(f.error());
  Size s;
  if (auto r = first_error({json::read_number((*f)[0], s.width), json::read_number((*f)[1], s.height)}); !r)
    return std::unexpected(r.error());
  return s;
}

Read<ScrollDelta> read_scroll_delta(const Json& value) {
  static constexpr std::array<std::string_view, 2> kKeys{"x", "y"};
  auto f = RecordFields::read(value, "struct ScrollDelta", kKeys);
  if (!f) return std::unexpected(f.error());
  ScrollDelta d;
  if (auto r = first_error({json::read_number((*f)[0], d.x), json::read_number((*f)[1], d.y)}); !r)
    return std::unexpected(r.error());
  return d;
}

Read<CursorEvent> read_event(const Json& value) {
  static constexpr std::array<std::string_view, 7> kKeys{"timestamp", "x",           "y",     "type",
                                                         "button",    "scrollDelta", "cursor"};
  auto f = RecordFields::read(value, "struct CursorEvent", kKeys);
  if (!f) return std::unexpected(f.error());
  CursorEvent e;
  if (auto r = first_error({json::read_number((*f)[0], e.timestamp), json::read_number((*f)[1], e.x),
                            json::read_number((*f)[2], e.y), json::read_text((*f)[3], e.type),
                            json::read_optional_text((*f)[4], e.button),
                            read_optional_nested((*f)[5], e.scroll_delta, read_scroll_delta),
                            json::read_optional_text((*f)[6], e.cursor)});
      !r)
    return std::unexpected(r.error());
  return e;
}

Read<RecordingMeta> read_recording_meta(const Json& value) {
  static constexpr std::array<std::string_view, 3> kKeys{"startTime", "duration", "sampleRate"};
  auto f = RecordFields::read(value, "struct RecordingMeta", kKeys);
  if (!f) return std::unexpected(f.error());
  RecordingMeta m;
  if (auto r = first_error({json::read_text((*f)[0], m.start_time), json::read_number((*f)[1], m.duration),
                            json::read_number((*f)[2], m.sample_rate)});
      !r)
    return std::unexpected(r.error());
  return m;
}

Read<CursorData> read_cursor_value(const Json& value) {
  static constexpr std::array<std::string_view, 3> kKeys{"recordingArea", "events", "meta"};
  auto f = RecordFields::read(value, "struct CursorData", kKeys);
  if (!f) return std::unexpected(f.error());
  CursorData d;
  if (auto r = first_error({read_nested((*f)[0], d.recording_area, read_size),
                            read_nested((*f)[1], d.events,
                                        [](const Json& v) { return read_list<CursorEvent>(v, read_event); }),
                            read_nested((*f)[2], d.meta, read_recording_meta)});
      !r)
    return std::unexpected(r.error());
  return d;
}

Read<CameraVisibleRange> read_visible_range(const Json& value) {
  static constexpr std::array<std::string_view, 2> kKeys{"start", "end"};
  auto f = RecordFields::read(value, "struct CameraVisibleRange", kKeys);
  if (!f) return std::unexpected(f.error());
  CameraVisibleRange range;
  if (auto r = first_error({json::read_number((*f)[0], range.start), json::read_number((*f)[1], range.end)}); !r)
    return std::unexpected(r.error());
  return range;
}

// Whole values keep a fraction: every number of cursor data is a float.
Json number(double value) { return Json(value); }

}  // namespace

std::expected<CursorData, std::string> read_cursor_data(std::string_view text) {
  auto value = json::parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return read_cursor_value(*value);
}

std::optional<CursorData> load_cursor_data(const std::filesystem::path& recording) {
  return load_side_file<CursorData>(project::cursor_data_path(recording), read_cursor_data);
}

std::string write_cursor_data(const CursorData& data) {
  Json root = Json::object();
  root["recordingArea"] = {{"width", number(data.recording_area.width)},
                           {"height", number(data.recording_area.height)}};
  Json events = Json::array();
  for (const CursorEvent& e : data.events) {
    Json event = Json::object();
    event["timestamp"] = number(e.timestamp);
    event["x"] = number(e.x);
    event["y"] = number(e.y);
    event["type"] = e.type;
    if (e.button) event["button"] = *e.button;
    if (e.scroll_delta) event["scrollDelta"] = {{"x", number(e.scroll_delta->x)}, {"y", number(e.scroll_delta->y)}};
    if (e.cursor) event["cursor"] = *e.cursor;
    events.push_back(std::move(event));
  }
  root["events"] = std::move(events);
  root["meta"] = {{"startTime", data.meta.start_time},
                  {"duration", number(data.meta.duration)},
                  {"sampleRate", number(data.meta.sample_rate)}};
  return json::write_pretty_ryu(root);
}

std::expected<CameraRecordingMeta, std::string> read_camera_meta(std::string_view text) {
  auto value = json::parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return read_camera_meta_value(*value);
}

std::expected<CameraRecordingMeta, std::string> read_camera_meta_value(const Json& value) {
  static constexpr std::array<std::string_view, 8> kKeys{"deviceId", "deviceName", "width",     "height",
                                                         "duration", "startTime",  "frameRate", "visibleRanges"};
  auto f = RecordFields::read(value, "struct CameraRecordingMeta", kKeys);
  if (!f) return std::unexpected(f.error());
  CameraRecordingMeta m;
  if (auto r = first_error({json::read_text((*f)[0], m.device_id), json::read_text((*f)[1], m.device_name),
                            json::read_number((*f)[2], m.width), json::read_number((*f)[3], m.height),
                            json::read_number((*f)[4], m.duration), json::read_text((*f)[5], m.start_time),
                            json::read_number((*f)[6], m.frame_rate),
                            read_optional_nested((*f)[7], m.visible_ranges, [](const Json& v) {
                              return read_list<CameraVisibleRange>(v, read_visible_range);
                            })});
      !r)
    return std::unexpected(r.error());
  return m;
}

}  // namespace marvokel::recorder
