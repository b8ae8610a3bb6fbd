#include "app/history_store/HistoryItem.h"

#include <limits>

#include <fmt/format.h>

namespace marvokel::history_store {

std::string_view kind_name(HistoryItemKind kind) {
  return kind == HistoryItemKind::Video ? "video" : "screenshot";
}

json::Json item_to_json(const HistoryItem& item) {
  json::Json out = json::Json::object();
  out["id"] = item.id;
  out["timestamp"] = item.timestamp;
  out["originalPath"] = item.original_path;
  out["type"] = kind_name(item.kind);
  out["editorState"] = item.editor_state ? *item.editor_state : json::Json(nullptr);
  // The pretty writer turns a non-finite duration into null.
  if (item.duration) out["duration"] = *item.duration;
  return out;
}

std::expected<HistoryItem, std::string> item_from_json(const json::Json& value) {
  if (!value.is_object()) return std::unexpected(fmt::format("history entry is not an object: {}", value.type_name()));
  auto required_string = [&](const char* key) -> std::expected<std::string, std::string> {
    auto it = value.find(key);
    if (it == value.end()) return std::unexpected(fmt::format("missing field `{}`", key));
    if (!it->is_string()) return std::unexpected(fmt::format("field `{}`: expected a string, found {}", key, it->type_name()));
    return it->get<std::string>();
  };

  HistoryItem item;
  auto id = required_string("id");
  if (!id) return std::unexpected(id.error());
  item.id = std::move(*id);

  auto ts = value.find("timestamp");
  if (ts == value.end()) return std::unexpected("missing field `timestamp`");
  if (ts->is_number_integer() && !ts->is_number_unsigned()) {
    item.timestamp = ts->get<std::int64_t>();
  } else if (ts->is_number_unsigned() &&
             ts->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    item.timestamp = static_cast<std::int64_t>(ts->get<std::uint64_t>());
  } else {
    return std::unexpected(fmt::format("field `timestamp`: expected a 64-bit integer, found {}", ts->dump()));
  }

  auto path = required_string("originalPath");
  if (!path) return std::unexpected(path.error());
  item.original_path = std::move(*path);

  if (auto type = value.find("type"); type != value.end()) {
    if (!type->is_string()) return std::unexpected(fmt::format("field `type`: expected a string, found {}", type->type_name()));
    const auto& name = type->get_ref<const std::string&>();
    if (name == "screenshot") item.kind = HistoryItemKind::Screenshot;
    else if (name == "video") item.kind = HistoryItemKind::Video;
    else return std::unexpected(fmt::format("field `type`: unknown variant `{}`, expected `screenshot` or `video`", name));
  }

  if (auto state = value.find("editorState"); state != value.end() && !state->is_null()) item.editor_state = *state;

  if (auto duration = value.find("duration"); duration != value.end() && !duration->is_null()) {
    if (!duration->is_number()) return std::unexpected(fmt::format("field `duration`: expected a number, found {}", duration->type_name()));
    item.duration = duration->get<double>();
  }
  return item;
}

}  // namespace marvokel::history_store
