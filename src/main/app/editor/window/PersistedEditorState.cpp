#include "app/editor/window/PersistedEditorState.h"

#include <array>

#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/editor/annotations/AnnotationJson.h"
#include "app/history_store/HistoryFile.h"
#include "common/encoding/Base64.h"
#include "common/files/FileIo.h"
#include "common/json/ReadErrors.h"
#include "common/log/Log.h"
#include "common/text/Ascii.h"

namespace marvokel::editor {
namespace {

constexpr std::array<std::string_view, 5> kEdgeNames = {"self", "left", "right", "top", "bottom"};

std::expected<double, std::string> read_number(const json::Json& value) {
  if (!value.is_number()) return std::unexpected(json::invalid_type(value, "f64"));
  return value.get<double>();
}

std::expected<std::string, std::string> read_string(const json::Json& value) {
  if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<ImageLayer, std::string> read_layer(const json::Json& value) {
  ImageLayer layer;
  if (value.is_array()) {
    if (value.size() != 5) return std::unexpected(json::invalid_length(value.size(), "struct ImageLayer with 5 elements"));
    auto id = read_string(value[0]);
    auto url = read_string(value[1]);
    auto width = read_number(value[2]);
    auto height = read_number(value[3]);
    auto edge = deserialize_attach_edge(value[4]);
    for (const std::string* error : {id ? nullptr : &id.error(), url ? nullptr : &url.error(),
                                     width ? nullptr : &width.error(), height ? nullptr : &height.error(),
                                     edge ? nullptr : &edge.error()}) {
      if (error) return std::unexpected(*error);
    }
    return ImageLayer{*id, *url, *width, *height, *edge};
  }
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct ImageLayer"));
  constexpr std::array<std::string_view, 5> kKeys = {"id", "imageUrl", "naturalWidth", "naturalHeight", "edge"};
  for (std::string_view key : kKeys) {
    if (!value.contains(key)) return std::unexpected(json::missing_field(key));
  }
  auto id = read_string(value["id"]);
  if (!id) return std::unexpected(id.error());
  auto url = read_string(value["imageUrl"]);
  if (!url) return std::unexpected(url.error());
  auto width = read_number(value["naturalWidth"]);
  if (!width) return std::unexpected(width.error());
  auto height = read_number(value["naturalHeight"]);
  if (!height) return std::unexpected(height.error());
  auto edge = deserialize_attach_edge(value["edge"]);
  if (!edge) return std::unexpected(edge.error());
  return ImageLayer{std::move(*id), std::move(*url), *width, *height, *edge};
}

std::string_view media_type_for(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (char& c : ext) c = text::ascii_lower(c);
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  return "image/png";
}

}  // namespace

std::string_view attach_edge_name(AttachEdge edge) { return kEdgeNames.at(static_cast<std::size_t>(edge)); }

std::expected<AttachEdge, std::string> attach_edge_from_str(std::string_view name) {
  for (std::size_t i = 0; i < kEdgeNames.size(); ++i) {
    if (kEdgeNames[i] == name) return static_cast<AttachEdge>(i);
  }
  return std::unexpected(json::unknown_variant(name, kEdgeNames));
}

std::expected<AttachEdge, std::string> deserialize_attach_edge(const json::Json& value) {
  if (value.is_string()) return attach_edge_from_str(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (value.size() != 1) {
      return std::unexpected(fmt::format("invalid value: {}, expected map with a single key", json::describe_value(value)));
    }
    const auto entry = value.begin();
    auto edge = attach_edge_from_str(entry.key());
    if (!edge) return edge;
    if (!entry.value().is_null()) return std::unexpected(json::invalid_type(entry.value(), "unit variant"));
    return edge;
  }
  return std::unexpected(json::invalid_type(value, "enum AttachEdge"));
}

std::expected<std::vector<ImageLayer>, std::string> deserialize_image_layers(const json::Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<ImageLayer> layers;
  layers.reserve(value.size());
  for (const auto& element : value) {
    auto layer = read_layer(element);
    if (!layer) return std::unexpected(layer.error());
    layers.push_back(std::move(*layer));
  }
  return layers;
}

json::Json serialize_image_layer(const ImageLayer& layer) {
  json::Json out = json::Json::object();
  out["id"] = layer.id;
  out["imageUrl"] = layer.image_url;
  out["naturalWidth"] = layer.natural_width;
  out["naturalHeight"] = layer.natural_height;
  out["edge"] = std::string(attach_edge_name(layer.edge));
  return out;
}

std::string embed_background_image(const std::string& value) {
  if (value.starts_with("data:")) return value;
  auto bytes = files::read_file(value);
  if (!bytes) return value;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return fmt::format("data:{};base64,{}", media_type_for(value), encoding::base64_encode({data, bytes->size()}));
}

std::expected<json::Json, std::string> PersistedEditorState::to_json(const DocumentSnapshot& snapshot) {
  project::WallpaperSettings wallpaper = snapshot.wallpaper;
  if (wallpaper.background_image) wallpaper.background_image = embed_background_image(*wallpaper.background_image);
  try {
    json::Json out = json::Json::object();
    annotations::write_annotation(out, snapshot.annotations);
    json::Json stored_wallpaper = wallpaper.serialize();
    // The stored form keeps an absent gradient or image as null.
    json::Json ordered = json::Json::object();
    for (auto it = stored_wallpaper.begin(); it != stored_wallpaper.end(); ++it) ordered[it.key()] = it.value();
    if (!ordered.contains("gradient") || !ordered.contains("backgroundImage")) {
      json::Json with_nulls = json::Json::object();
      with_nulls["gradient"] = ordered.value("gradient", json::Json());
      with_nulls["backgroundImage"] = ordered.value("backgroundImage", json::Json());
      for (auto it = ordered.begin(); it != ordered.end(); ++it) {
        if (it.key() != "gradient" && it.key() != "backgroundImage") with_nulls[it.key()] = it.value();
      }
      ordered = std::move(with_nulls);
    }
    out["wallpaper"] = std::move(ordered);
    json::Json layers = json::Json::array();
    for (const auto& layer : snapshot.layers) layers.push_back(serialize_image_layer(layer));
    out["layers"] = std::move(layers);
    if (!json::all_finite(out)) return std::unexpected(std::string("a number is not finite"));
    return out;
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<PersistedEditorState, std::string> PersistedEditorState::from_json(const json::Json& value) {
  PersistedEditorState state;
  const json::Json* annotations = nullptr;
  const json::Json* wallpaper = nullptr;
  const json::Json* layers = nullptr;
  if (value.is_object()) {
    // nlohmann objects cannot hold a key twice; the strict parser already
    // refused such a file.
    if (auto it = value.find("annotations"); it != value.end()) annotations = &*it;
    if (auto it = value.find("wallpaper"); it != value.end()) wallpaper = &*it;
    if (auto it = value.find("layers"); it != value.end()) layers = &*it;
  } else if (value.is_array()) {
    if (value.size() != 3) return std::unexpected(json::invalid_length(value.size(), "struct PersistedEditorState with 3 elements"));
    annotations = &value[0];
    wallpaper = &value[1];
    layers = &value[2];
  } else {
    return std::unexpected(json::invalid_type(value, "struct PersistedEditorState"));
  }
  if (annotations) {
    auto list = annotations::read_annotation_list(*annotations);
    if (!list) return std::unexpected(list.error());
    state.annotations = std::move(*list);
  }
  if (wallpaper) {
    auto settings = project::WallpaperSettings::deserialize(*wallpaper);
    if (!settings) return std::unexpected(settings.error());
    state.wallpaper = std::move(*settings);
  }
  if (layers) {
    auto list = deserialize_image_layers(*layers);
    if (!list) return std::unexpected(list.error());
    state.layers = std::move(*list);
  }
  return state;
}

bool PersistedEditorState::save_to_history(EditorPersistence& persistence, const std::string& path,
                                           const DocumentSnapshot& snapshot, std::uint64_t generation) {
  std::lock_guard guard(persistence.lock);
  if (generation != persistence.generation.load()) return true;
  if (persistence.last_written && *persistence.last_written == snapshot) return true;
  auto object = to_json(snapshot);
  if (!object) return false;
  const auto dir = persistence.config_dir.empty() ? config::config_dir() : persistence.config_dir;
  std::lock_guard history(history_store::history_lock());
  const auto file = history_store::history_file(dir);
  auto items = history_store::read_items(file);
  if (!items) {
    log::error("history", "failed to load before updating editor state: {}", items.error());
    return false;
  }
  auto entry = std::find_if(items->begin(), items->end(), [&](const auto& item) { return item.original_path == path; });
  if (entry == items->end()) return false;
  entry->editor_state = std::move(*object);
  auto written = history_store::write_items(file, *items);
  if (!written) {
    log::error("history", "failed to persist editor state: {}", written.error());
    return false;
  }
  if (written->recovery_path) log::warning("history", "recovery copy remains at {}", written->recovery_path->string());
  persistence.last_written = snapshot;
  return true;
}

PersistedEditorState PersistedEditorState::load(const std::filesystem::path& config_dir, const std::string& path) {
  const auto items = history_store::read_items_or_empty(config_dir);
  auto entry = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.original_path == path; });
  if (entry == items.end() || !entry->editor_state) return {};
  auto state = from_json(*entry->editor_state);
  if (!state) return {};
  return std::move(*state);
}

PersistedEditorState PersistedEditorState::load(const std::string& path) { return load(config::config_dir(), path); }

}  // namespace marvokel::editor
