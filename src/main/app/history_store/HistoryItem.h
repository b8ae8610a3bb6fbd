#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "common/json/Json.h"

namespace marvokel::history_store {

// Persisted as "screenshot" and "video".
enum class HistoryItemKind : std::uint8_t { Screenshot = 0, Video = 1 };

// One entry of history.json: a saved screenshot or recording.
struct HistoryItem {
  std::string id;              // opaque, unique; made by the capture workflow
  std::int64_t timestamp = 0;  // capture time, Unix milliseconds
  // Absolute path of the screenshot, the plain video, or the recording
  // bundle (or a file inside it).
  std::string original_path;
  HistoryItemKind kind = HistoryItemKind::Screenshot;
  // The screenshot editor's saved state, kept uninterpreted (key order kept).
  std::optional<json::Json> editor_state;
  std::optional<double> duration;  // seconds, recordings only

  bool operator==(const HistoryItem&) const = default;
};

std::string_view kind_name(HistoryItemKind kind);

// One object of history.json as it is written: id, timestamp, originalPath,
// type, editorState (null when none), then duration only when present.
json::Json item_to_json(const HistoryItem& item);

// Reads one object strictly: a missing required key or a value of the wrong
// type is an error; unknown keys are ignored; a missing "type" means screenshot.
std::expected<HistoryItem, std::string> item_from_json(const json::Json& value);

}  // namespace marvokel::history_store
