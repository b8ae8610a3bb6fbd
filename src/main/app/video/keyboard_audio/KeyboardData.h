#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// keys.json of a recording as the app reads it (the daemon's keyboard tracker
// writes it). Every key is optional on reading: a missing one reads as 0, the
// empty text or the empty list; unknown keys are ignored; a repeated key or a
// value of the wrong type fails the read.
namespace marvokel::keyboard_audio {

struct KeyboardKeyEvent {
  double timestamp = 0;  // seconds from the start of the source recording
  std::string key;
  double key_code = 0;
  std::vector<std::string> modifiers;
  std::string type;  // "down" marks a key press
  bool operator==(const KeyboardKeyEvent&) const = default;
};

struct KeyboardMeta {
  std::string start_time;
  double duration = 0;
  double sample_rate = 0;
  std::optional<std::string> platform;
  bool operator==(const KeyboardMeta&) const = default;
};

struct KeyboardData {
  std::vector<KeyboardKeyEvent> events;  // file order
  KeyboardMeta meta;
  bool operator==(const KeyboardData&) const = default;
};

// The document text into records; the error is the reader's message.
std::expected<KeyboardData, std::string> parse_keyboard_data(std::string_view text);

// keys.json of the recording at `recording_path`. Nothing when it is missing
// or unreadable (silently) or does not parse (one line on standard error).
std::optional<KeyboardData> load_keyboard_data(const std::filesystem::path& recording_path);

}  // namespace marvokel::keyboard_audio
