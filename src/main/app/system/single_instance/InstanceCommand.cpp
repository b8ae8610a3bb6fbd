#include "app/system/single_instance/InstanceCommand.h"

#include <algorithm>

#include "common/json/Json.h"
#include "common/json/LastWins.h"

namespace marvokel::single_instance {
namespace {

using json::Json;

constexpr std::string_view kActivate = "Activate";
constexpr std::string_view kOpenPaths = "OpenPaths";
constexpr std::string_view kIntent = "Intent";

Json to_json(const Activate&) { return std::string(kActivate); }

Json to_json(const OpenPaths& command) {
  Json paths = Json::array();
  for (const auto& path : command.paths) paths.push_back(path);
  Json out = Json::object();
  out[std::string(kOpenPaths)] = std::move(paths);
  return out;
}

Json to_json(const Intent& command) {
  Json body = Json::object();
  body["id"] = command.id;
  body["extra"] = command.extra ? Json(*command.extra) : Json(nullptr);
  Json out = Json::object();
  out[std::string(kIntent)] = std::move(body);
  return out;
}

std::optional<InstanceCommand> open_paths_from(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  OpenPaths command;
  for (const auto& item : value) {
    if (!item.is_string()) return std::nullopt;
    command.paths.push_back(item.get<std::string>());
  }
  return command;
}

std::optional<InstanceCommand> intent_from(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  Intent command{id->get<std::string>(), std::nullopt};
  if (const auto extra = value.find("extra"); extra != value.end()) {
    if (extra->is_string()) {
      command.extra = extra->get<std::string>();
    } else if (!extra->is_null()) {
      return std::nullopt;
    }
  }
  return command;
}

// A key given twice counts only where it decides the command: the variant
// name, and "id" or "extra" inside "Intent". Repeats of keys that are ignored
// anyway change nothing.
bool repeat_decides(const json::KeyPath& path) {
  if (path.size() == 1) return true;
  return path.size() == 2 && path[0] == kIntent && (path[1] == "id" || path[1] == "extra");
}

}  // namespace

std::string encode_command(const InstanceCommand& command) {
  const Json value = std::visit([](const auto& c) { return to_json(c); }, command);
  // Only strings are written, so the one failure (a non-finite number) cannot occur.
  return json::write_compact(value, json::Solidus::plain).value_or(std::string());
}

std::optional<InstanceCommand> decode_command(std::string_view text) {
  std::vector<json::KeyPath> repeated;
  const auto parsed = json::parse_noting_repeats(text, repeated);
  if (!parsed) return std::nullopt;
  if (std::ranges::any_of(repeated, repeat_decides)) return std::nullopt;
  const Json& value = *parsed;
  if (value.is_string()) {
    if (value.get<std::string>() == kActivate) return Activate{};
    return std::nullopt;
  }
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  const auto only = value.begin();
  if (only.key() == kOpenPaths) return open_paths_from(only.value());
  if (only.key() == kIntent) return intent_from(only.value());
  return std::nullopt;
}

}  // namespace marvokel::single_instance
