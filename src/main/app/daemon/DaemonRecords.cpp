#include "app/daemon/DaemonRecords.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/json/Json.h"

namespace marvokel::daemon {
namespace {

using json::Json;

using Read = std::expected<void, std::string>;

std::string type_error(std::string_view record, std::string_view key, std::string_view expected) {
  return fmt::format("{}: \"{}\" must be {}", record, key, expected);
}

// One record's reading: each field is looked up by name; unlisted keys are
// never looked at.
class FieldReader {
 public:
  FieldReader(const Json& object, std::string_view record) : object_(object), record_(record) {}

  static std::expected<FieldReader, std::string> open(const Json& value, std::string_view record) {
    if (!value.is_object()) return std::unexpected(fmt::format("{}: expected an object", record));
    return FieldReader(value, record);
  }

  const Json* find(std::string_view key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  std::string missing(std::string_view key) const { return fmt::format("{}: missing \"{}\"", record_, key); }

  Read text(std::string_view key, std::string& out) const {
    const Json* v = find(key);
    if (!v) return {};
    if (!v->is_string()) return std::unexpected(type_error(record_, key, "a string"));
    out = v->get<std::string>();
    return {};
  }

  Read optional_text(std::string_view key, std::optional<std::string>& out) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return {};
    if (!v->is_string()) return std::unexpected(type_error(record_, key, "a string"));
    out = v->get<std::string>();
    return {};
  }

  Read int64(std::string_view key, std::int64_t& out) const {
    const Json* v = find(key);
    if (!v) return {};
    if (v->is_number_unsigned()) {
      if (v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(type_error(record_, key, "a signed 64-bit integer"));
      out = static_cast<std::int64_t>(v->get<std::uint64_t>());
      return {};
    }
    if (!v->is_number_integer()) return std::unexpected(type_error(record_, key, "a signed 64-bit integer"));
    out = v->get<std::int64_t>();
    return {};
  }

  Read float64(std::string_view key, double& out) const {
    const Json* v = find(key);
    if (!v) return {};
    if (!v->is_number()) return std::unexpected(type_error(record_, key, "a number"));
    out = v->get<double>();
    return {};
  }

  Read boolean(std::string_view key, bool& out) const {
    const Json* v = find(key);
    if (!v) return {};
    if (!v->is_boolean()) return std::unexpected(type_error(record_, key, "a boolean"));
    out = v->get<bool>();
    return {};
  }

  template <typename T, typename ReadItem>
  Read list(std::string_view key, std::vector<T>& out, ReadItem read_item) const {
    const Json* v = find(key);
    if (!v) return {};
    if (!v->is_array()) return std::unexpected(type_error(record_, key, "a list"));
    for (const Json& item : *v) {
      auto read = read_item(item);
      if (!read) return std::unexpected(read.error());
      out.push_back(std::move(*read));
    }
    return {};
  }

 private:
  const Json& object_;
  std::string_view record_;
};

// Runs the field reads in order and stops at the first error.
template <typename... Reads>
Read all_of(Reads&&... reads) {
  Read result;
  ((result ? (result = reads()) : result), ...);
  return result;
}

std::expected<MediaDevice, std::string> read_media_device(const Json& value) {
  auto r = FieldReader::open(value, "media device");
  if (!r) return std::unexpected(r.error());
  MediaDevice device;
  if (auto ok = all_of([&] { return r->text("id", device.id); }, [&] { return r->text("label", device.label); }); !ok)
    return std::unexpected(ok.error());
  return device;
}

std::expected<WindowBounds, std::string> read_window_bounds(const Json& value) {
  auto r = FieldReader::open(value, "window bounds");
  if (!r) return std::unexpected(r.error());
  WindowBounds bounds;
  for (const char* key : {"x", "y", "width", "height"})
    if (!r->find(key)) return std::unexpected(r->missing(key));
  if (auto ok = all_of([&] { return r->float64("x", bounds.x); }, [&] { return r->float64("y", bounds.y); },
                       [&] { return r->float64("width", bounds.width); },
                       [&] { return r->float64("height", bounds.height); });
      !ok)
    return std::unexpected(ok.error());
  return bounds;
}

std::expected<WindowInfo, std::string> read_window_info(const Json& value) {
  auto r = FieldReader::open(value, "window entry");
  if (!r) return std::unexpected(r.error());
  if (!r->find("windowId")) return std::unexpected(r->missing("windowId"));
  WindowInfo info;
  auto ok = all_of([&] { return r->int64("windowId", info.window_id); }, [&] { return r->text("title", info.title); },
                   [&] { return r->text("ownerName", info.owner_name); },
                   [&] { return r->int64("ownerPid", info.owner_pid); });
  if (!ok) return std::unexpected(ok.error());
  if (const Json* bounds = r->find("bounds")) {
    auto read = read_window_bounds(*bounds);
    if (!read) return std::unexpected(read.error());
    info.bounds = *read;
  }
  return info;
}

}  // namespace

Json capture_rect_json(const CaptureRect& rect) {
  Json out = Json::object();
  out["x"] = rect.x;
  out["y"] = rect.y;
  out["width"] = rect.width;
  out["height"] = rect.height;
  out["scaleFactor"] = rect.scale_factor;
  out["displayOriginX"] = rect.display_origin_x;
  out["displayOriginY"] = rect.display_origin_y;
  if (rect.display_id) out["displayId"] = *rect.display_id;
  return out;
}

Json capture_area_json(const CaptureAreaRequest& request) {
  Json out = capture_rect_json(request.rect);
  out["path"] = request.path;
  out["cached"] = request.cached;
  if (request.window_id) out["windowId"] = *request.window_id;
  if (request.excluded_window_ids) out["excludedWindowIds"] = *request.excluded_window_ids;
  return out;
}

Json media_kinds_json(std::span<const MediaDeviceKind> kinds) {
  Json list = Json::array();
  for (MediaDeviceKind kind : kinds) list.push_back(kind == MediaDeviceKind::Microphone ? "microphone" : "camera");
  Json out = Json::object();
  out["kinds"] = std::move(list);
  return out;
}

Json tooltip_params_json(std::uint32_t owner_id, std::uint64_t sequence, const std::optional<std::string>& text,
                         bool dark, const std::optional<TooltipOwnerFrame>& owner_frame) {
  Json out = Json::object();
  out["ownerId"] = owner_id;
  out["sequence"] = sequence;
  out["text"] = text ? Json(*text) : Json(nullptr);
  out["dark"] = dark;
  if (owner_frame) {
    Json frame = Json::object();
    frame["x"] = owner_frame->x;
    frame["y"] = owner_frame->y;
    frame["width"] = owner_frame->width;
    frame["height"] = owner_frame->height;
    out["ownerFrame"] = std::move(frame);
  } else {
    out["ownerFrame"] = nullptr;
  }
  return out;
}

DaemonResult<MediaDeviceLists> read_media_device_lists(const Json& reply) {
  auto r = FieldReader::open(reply, "media device lists");
  if (!r) return std::unexpected(DaemonError::message(r.error()));
  MediaDeviceLists lists;
  auto ok = all_of([&] { return r->list("microphones", lists.microphones, read_media_device); },
                   [&] { return r->list("cameras", lists.cameras, read_media_device); },
                   [&] { return r->optional_text("defaultMicrophoneId", lists.default_microphone_id); },
                   [&] { return r->optional_text("defaultCameraId", lists.default_camera_id); });
  if (!ok) return std::unexpected(DaemonError::message(ok.error()));
  return lists;
}

DaemonResult<std::vector<WindowInfo>> read_window_list(const Json& reply) {
  auto r = FieldReader::open(reply, "window list");
  if (!r) return std::unexpected(DaemonError::message(r.error()));
  if (!r->find("windows")) return std::unexpected(DaemonError::message(r->missing("windows")));
  std::vector<WindowInfo> windows;
  if (auto ok = r->list("windows", windows, read_window_info); !ok)
    return std::unexpected(DaemonError::message(ok.error()));
  return windows;
}

DaemonResult<DesktopWallpaperResult> read_desktop_wallpaper(const Json& reply) {
  auto r = FieldReader::open(reply, "desktop wallpaper");
  if (!r) return std::unexpected(DaemonError::message(r.error()));
  for (const char* key : {"type", "value"})
    if (!r->find(key)) return std::unexpected(DaemonError::message(r->missing(key)));
  std::string type;
  DesktopWallpaperResult result;
  if (auto ok = all_of([&] { return r->text("type", type); }, [&] { return r->text("value", result.value); }); !ok)
    return std::unexpected(DaemonError::message(ok.error()));
  if (type == "path")
    result.kind = DesktopWallpaperResult::Kind::Path;
  else if (type == "data")
    result.kind = DesktopWallpaperResult::Kind::Data;
  else
    return std::unexpected(DaemonError::message(
        fmt::format("desktop wallpaper: unknown variant \"{}\", expected \"path\" or \"data\"", type)));
  return result;
}

DaemonResult<RecordingOverlayVisibilityResult> read_visibility_reply(const Json& reply) {
  auto r = FieldReader::open(reply, "recording overlay visibility");
  if (!r) return std::unexpected(DaemonError::message(r.error()));
  RecordingOverlayVisibilityResult result;
  if (auto ok = r->boolean("visible", result.visible); !ok) return std::unexpected(DaemonError::message(ok.error()));
  return result;
}

RecordingStopSummary read_stop_reply(const Json& reply) {
  RecordingStopSummary summary;
  if (!reply.is_object()) return summary;
  if (auto it = reply.find("duration"); it != reply.end() && it->is_number()) {
    const double duration = it->get<double>();
    if (std::isfinite(duration) && duration > 0) summary.duration = duration;
  }
  if (auto it = reply.find("cameraTrackMissing"); it != reply.end() && it->is_boolean())
    summary.camera_track_missing = it->get<bool>();
  return summary;
}

}  // namespace marvokel::daemon
