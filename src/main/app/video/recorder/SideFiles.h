#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/JsonFwd.h"

// The app's records of a recording's side files: cursor.json (the pointer
// track) and the "meta" object of camera.json. The readers are lenient about
// what is there (every field has a default, unknown keys are skipped, a
// record may be an array read by position) and strict about what it is: a key
// given twice in one object, a value of the wrong type, or anything after the
// document fails the whole read.
namespace marvokel::recorder {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct ScrollDelta {
  double x = 0;
  double y = 0;
  bool operator==(const ScrollDelta&) const = default;
};

// One pointer sample or button/scroll action; positions are normalised to
// the recorded area (0..1).
struct CursorEvent {
  double timestamp = 0;  // seconds from the start of the recording
  double x = 0;
  double y = 0;
  std::string type;  // "move", "down", "up", "scroll"
  std::optional<std::string> button;
  std::optional<ScrollDelta> scroll_delta;
  std::optional<std::string> cursor;
  bool operator==(const CursorEvent&) const = default;
};

struct RecordingMeta {
  std::string start_time;  // ISO 8601
  double duration = 0;
  double sample_rate = 0;
  bool operator==(const RecordingMeta&) const = default;
};

struct CursorData {
  Size recording_area;
  std::vector<CursorEvent> events;
  RecordingMeta meta;
  bool operator==(const CursorData&) const = default;
};

struct CameraVisibleRange {
  double start = 0;
  double end = 0;
  bool operator==(const CameraVisibleRange&) const = default;
};

struct CameraRecordingMeta {
  std::string device_id;
  std::string device_name;
  double width = 0;
  double height = 0;
  double duration = 0;
  std::string start_time;
  double frame_rate = 0;
  std::optional<std::vector<CameraVisibleRange>> visible_ranges;  // an empty list differs from none
  bool operator==(const CameraRecordingMeta&) const = default;
};

// cursor.json text -> record, or the parse error.
std::expected<CursorData, std::string> read_cursor_data(std::string_view text);

// The cursor data of a recording (bundle, member or plain video): none when
// cursor.json is missing, unreadable or not UTF-8 (silently), or does not
// parse ("[video] failed to parse {}: {}" on standard error).
std::optional<CursorData> load_cursor_data(const std::filesystem::path& recording);

// The written form: keys in record order, absent optionals left out, every
// number a float, two-space indentation.
std::string write_cursor_data(const CursorData& data);

// The text of camera.json's "meta" object -> record, or the parse error.
std::expected<CameraRecordingMeta, std::string> read_camera_meta(std::string_view text);
// The same from an already parsed value.
std::expected<CameraRecordingMeta, std::string> read_camera_meta_value(const json::Json& value);

}  // namespace marvokel::recorder
