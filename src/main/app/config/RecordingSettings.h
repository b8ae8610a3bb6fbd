#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/Defaults.h"
#include "common/json/JsonFwd.h"

// The "recording" and "allInOne" sections. A missing key, a missing nested
// object and a missing section all take the defaults below.
namespace marvokel::config {

struct CameraPosition {
  double x = 0;
  double y = 0;
  bool operator==(const CameraPosition&) const = default;
};

struct CameraSettings {
  bool enabled = false;
  std::optional<std::string> selected_device_id;
  std::optional<std::string> selected_device_name;
  std::string shape = default_camera_shape();
  std::string size = default_camera_size();
  std::optional<CameraPosition> position;
  std::string resolution = default_camera_resolution();
  bool flipped = false;
  bool operator==(const CameraSettings&) const = default;
};

struct IosDeviceSettings {
  std::string id;
  std::optional<std::string> name;
  bool operator==(const IosDeviceSettings&) const = default;
};

struct RecordingSettings {
  bool auto_zoom = false;
  bool show_preview = true;
  double start_delay = 3;
  std::uint32_t frame_rate = 60;
  bool system_audio = true;
  bool mic_enabled = false;
  std::optional<std::string> selected_mic_id;
  std::optional<std::string> selected_mic_name;
  CameraSettings camera;
  std::optional<IosDeviceSettings> ios_device;
  bool operator==(const RecordingSettings&) const = default;
};

struct AllInOneTargets {
  std::string screenshot = default_target_area();
  std::string record = default_target_area();
  bool operator==(const AllInOneTargets&) const = default;
};

struct AllInOneLastArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const AllInOneLastArea&) const = default;
};

struct AllInOneRecordingChoices {
  bool system_audio = true;
  bool mic_enabled = false;
  bool camera_enabled = false;
  bool operator==(const AllInOneRecordingChoices&) const = default;
};

struct AllInOneConfig {
  bool remember_choices = true;
  std::string last_mode = default_last_mode();
  AllInOneTargets last_targets;
  std::optional<AllInOneLastArea> last_area;
  AllInOneRecordingChoices recording;
  bool operator==(const AllInOneConfig&) const = default;
};

enum class AllInOneMode { Screenshot, Record, Ocr };
enum class CaptureTarget { Area, Window, Screen };

// Exact, case-sensitive; every text they do not know gives the first value.
AllInOneMode all_in_one_mode_from_str(std::string_view text);
CaptureTarget capture_target_from_str(std::string_view text);

RecordingSettings read_recording(const json::Json& value);
AllInOneConfig read_all_in_one(const json::Json& value);
json::Json write_recording(const RecordingSettings& section);
json::Json write_all_in_one(const AllInOneConfig& section);

}  // namespace marvokel::config
