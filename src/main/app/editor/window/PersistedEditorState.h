#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "app/video/project/WallpaperSettings.h"
#include "common/json/JsonFwd.h"

// The editor document kept with a screenshot's history entry ("editorState"),
// so that opening the screenshot again restores the edit.
namespace marvokel::editor {

// The side of the base image an attached layer sits on. The numbers are the
// edge codes shared with capture-and-attach.
enum class AttachEdge : std::uint8_t { Self = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

std::string_view attach_edge_name(AttachEdge edge);
// A name, or "unknown variant `{}`, expected one of ..." listing the five.
std::expected<AttachEdge, std::string> attach_edge_from_str(std::string_view name);
// A string, or an object with exactly one key (whose value is null).
std::expected<AttachEdge, std::string> deserialize_attach_edge(const json::Json& value);

// An image attached beside the screenshot.
struct ImageLayer {
  std::string id;
  std::string image_url;  // a "data:" URL or a path
  double natural_width = 0;
  double natural_height = 0;
  AttachEdge edge = AttachEdge::Self;
  bool operator==(const ImageLayer&) const = default;
};

// An array of layer objects; every key is required.
std::expected<std::vector<ImageLayer>, std::string> deserialize_image_layers(const json::Json& value);
json::Json serialize_image_layer(const ImageLayer& layer);

// The document as handed to persistence.
struct DocumentSnapshot {
  AnnotationList annotations;
  project::WallpaperSettings wallpaper;
  std::vector<ImageLayer> layers;
  bool operator==(const DocumentSnapshot&) const = default;
};

// The record one editor shares with its background writes: the lock that
// serialises them, the generation of the latest requested write and the
// document last written.
struct EditorPersistence {
  std::mutex lock;
  std::atomic<std::uint64_t> generation{0};
  std::optional<DocumentSnapshot> last_written;  // guarded by lock
  // history.json's folder; the config folder unless a test points elsewhere.
  std::filesystem::path config_dir;
};

struct PersistedEditorState {
  AnnotationList annotations;
  project::WallpaperSettings wallpaper;
  std::vector<ImageLayer> layers;
  bool operator==(const PersistedEditorState&) const = default;

  // The stored object, keys in the order "annotations", "wallpaper", "layers".
  // The background image is embedded as a data URL when it names a readable
  // file. Fails when a value cannot be written.
  static std::expected<json::Json, std::string> to_json(const DocumentSnapshot& snapshot);

  // An object (missing keys take their defaults) or an array of the three
  // values; anything else, or any bad value, is an error.
  static std::expected<PersistedEditorState, std::string> from_json(const json::Json& value);

  // Writes the snapshot into the history entry of `path`. True when written,
  // and also when a newer write was requested meanwhile or nothing changed;
  // false when it could not be stored. Blocks on file I/O.
  static bool save_to_history(EditorPersistence& persistence, const std::string& path,
                              const DocumentSnapshot& snapshot, std::uint64_t generation);

  // The stored document of the path's history entry, or the empty document.
  static PersistedEditorState load(const std::filesystem::path& config_dir, const std::string& path);
  static PersistedEditorState load(const std::string& path);
};

// The background image as stored: a path is embedded as a "data:" URL with
// the media type of its extension; an unreadable file stays its path.
std::string embed_background_image(const std::string& value);

}  // namespace marvokel::editor
