#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/daemon/DaemonError.h"
#include "common/json/JsonFwd.h"

// Records the typed daemon requests write and read. Writers put keys in a
// fixed order and leave unset optional keys out. Readers are strict: keys not
// listed are skipped, a wrong type is an error naming the key, and a number
// must fit its field (a float where an integer is due is an error). Duplicate
// keys never get this far: the client's line reader refuses them.
namespace marvokel::daemon {

// The capture area; also the area of a scroll-capture start.
struct CaptureRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double scale_factor = 1.0;
  std::int32_t display_origin_x = 0;
  std::int32_t display_origin_y = 0;
  std::optional<std::uint32_t> display_id;  // only when a display is known
};

struct CaptureAreaRequest {
  CaptureRect rect;
  std::string path;  // the file the daemon writes
  bool cached = false;
  std::optional<std::int64_t> window_id;
  std::optional<std::vector<std::int64_t>> excluded_window_ids;
};

enum class MediaDeviceKind { Microphone, Camera };

struct MediaDevice {
  std::string id;
  std::string label;
  friend bool operator==(const MediaDevice&, const MediaDevice&) = default;
};

struct MediaDeviceLists {
  std::vector<MediaDevice> microphones;
  std::vector<MediaDevice> cameras;
  std::optional<std::string> default_microphone_id;
  std::optional<std::string> default_camera_id;
  friend bool operator==(const MediaDeviceLists&, const MediaDeviceLists&) = default;
};

struct WindowBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

struct WindowInfo {
  std::int64_t window_id = 0;
  std::string title;
  std::string owner_name;
  std::int64_t owner_pid = 0;
  WindowBounds bounds;
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

struct RecordingOverlayVisibilityResult {
  bool visible = false;
  friend bool operator==(const RecordingOverlayVisibilityResult&, const RecordingOverlayVisibilityResult&) = default;
};

struct DesktopWallpaperResult {
  enum class Kind { Path, Data };  // "path": a file path; "data": a data: URL
  Kind kind = Kind::Path;
  std::string value;
  friend bool operator==(const DesktopWallpaperResult&, const DesktopWallpaperResult&) = default;
};

struct RecordingStopSummary {
  std::optional<double> duration;
  bool camera_track_missing = false;
  friend bool operator==(const RecordingStopSummary&, const RecordingStopSummary&) = default;
};

// The owner window's frame of a tooltip, in global points.
struct TooltipOwnerFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

json::Json capture_rect_json(const CaptureRect& rect);
json::Json capture_area_json(const CaptureAreaRequest& request);
// {"kinds": [...]} in the caller's order.
json::Json media_kinds_json(std::span<const MediaDeviceKind> kinds);
json::Json tooltip_params_json(std::uint32_t owner_id, std::uint64_t sequence, const std::optional<std::string>& text,
                               bool dark, const std::optional<TooltipOwnerFrame>& owner_frame);

DaemonResult<MediaDeviceLists> read_media_device_lists(const json::Json& reply);
// The reply's "windows" list.
DaemonResult<std::vector<WindowInfo>> read_window_list(const json::Json& reply);
DaemonResult<DesktopWallpaperResult> read_desktop_wallpaper(const json::Json& reply);
DaemonResult<RecordingOverlayVisibilityResult> read_visibility_reply(const json::Json& reply);
// Never fails: a duration that is not a finite number above 0 is absent, a
// "cameraTrackMissing" that is not a boolean reads as false.
RecordingStopSummary read_stop_reply(const json::Json& reply);

}  // namespace marvokel::daemon
