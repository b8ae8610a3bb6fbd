#include "app/video/keyboard_audio/KeyboardData.h"

#include <array>

#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFileReading.h"
#include "common/json/RecordReaders.h"

namespace marvokel::keyboard_audio {

namespace {

using json::Json;
template <typename T>
using Read = std::expected<T, std::string>;

Read<std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
  return value.get<std::string>();
}

Read<KeyboardKeyEvent> read_event(const Json& value) {
  static constexpr std::array<std::string_view, 5> kKeys{"timestamp", "key", "keyCode", "modifiers", "type"};
  auto f = json::RecordFields::read(value, "struct KeyboardKeyEvent", kKeys);
  if (!f) return std::unexpected(f.error());
  KeyboardKeyEvent e;
  if (auto r = json::first_error(
          {json::read_number((*f)[0], e.timestamp), json::read_text((*f)[1], e.key),
           json::read_number((*f)[2], e.key_code),
           json::read_nested((*f)[3], e.modifiers, [](const Json& v) { return json::read_list<std::string>(v, read_string); }),
           json::read_text((*f)[4], e.type)});
      !r)
    return std::unexpected(r.error());
  return e;
}

Read<KeyboardMeta> read_meta(const Json& value) {
  static constexpr std::array<std::string_view, 4> kKeys{"startTime", "duration", "sampleRate", "platform"};
  auto f = json::RecordFields::read(value, "struct KeyboardMeta", kKeys);
  if (!f) return std::unexpected(f.error());
  KeyboardMeta m;
  if (auto r = json::first_error({json::read_text((*f)[0], m.start_time), json::read_number((*f)[1], m.duration),
                                  json::read_number((*f)[2], m.sample_rate),
                                  json::read_optional_text((*f)[3], m.platform)});
      !r)
    return std::unexpected(r.error());
  return m;
}

}  // namespace

std::expected<KeyboardData, std::string> parse_keyboard_data(std::string_view text) {
  auto value = json::parse_strict(text);
  if (!value) return std::unexpected(value.error());
  static constexpr std::array<std::string_view, 2> kKeys{"events", "meta"};
  auto f = json::RecordFields::read(*value, "struct KeyboardData", kKeys);
  if (!f) return std::unexpected(f.error());
  KeyboardData data;
  if (auto r = json::first_error(
          {json::read_nested((*f)[0], data.events,
                             [](const Json& v) { return json::read_list<KeyboardKeyEvent>(v, read_event); }),
           json::read_nested((*f)[1], data.meta, read_meta)});
      !r)
    return std::unexpected(r.error());
  return data;
}

std::optional<KeyboardData> load_keyboard_data(const std::filesystem::path& recording_path) {
  return recorder::load_side_file<KeyboardData>(project::keys_data_path(recording_path), parse_keyboard_data);
}

}  // namespace marvokel::keyboard_audio
