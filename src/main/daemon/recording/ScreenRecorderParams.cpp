#include "daemon/recording/ScreenRecorderParams.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "daemon/core/RequestParams.h"

namespace marvokel::daemon {
namespace {

using protocol::Params;
using Integers = RequestParams::Integers;

constexpr std::array<std::string_view, 4> areaKeys{"x", "y", "width", "height"};
constexpr std::int64_t maxUInt32 = std::numeric_limits<std::uint32_t>::max();

// Every refusal of a start member reads "<key> has an invalid value".
RequestParams::Field invalidValue(std::string_view key, bool nullIsValue = false) {
  RequestParams::Field field = RequestParams::fixed(std::string(key) + " has an invalid value");
  field.nullIsValue = nullIsValue;
  return field;
}

}  // namespace

std::expected<RecordingConfig, std::string> parseStartParams(const std::optional<Params>& params) {
  if (!params) return std::unexpected("start requires params");
  RequestParams in(params);
  RecordingConfig config;
  // Absolute and whole: a relative path lands in the daemon's working folder,
  // and a NUL would cut it short where the file system reads it.
  auto outputPath = in.path("outputPath", {.required = true, .message = "outputPath is required"});

  // Members in the order they are checked; the first refusal is the answer.
  std::array<std::optional<std::int64_t>, 4> area;
  for (std::size_t i = 0; i < areaKeys.size(); ++i) {
    area[i] = in.integer(areaKeys[i], {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
                         invalidValue(areaKeys[i]));
  }
  if (const auto id = in.integer("displayId", {0, maxUInt32}, invalidValue("displayId"))) {
    config.displayID = static_cast<std::uint32_t>(*id);
  }
  if (const auto id = in.integer("windowId", {1, maxUInt32}, invalidValue("windowId"))) {
    config.windowID = static_cast<std::uint32_t>(*id);
  }
  if (auto ids = in.integers("excludedWindowIds", {1, maxUInt32}, false, invalidValue("excludedWindowIds"))) {
    config.excludedWindowIDs = std::move(*ids);
  }
  // A null frame rate or flag is a wrong value, not an absent one.
  const auto frameRate = in.integer("frameRate", Integers{}, invalidValue("frameRate", true));
  config.includeAudio = in.flag("includeAudio", invalidValue("includeAudio", true)).value_or(true);
  config.micEnabled = in.flag("micEnabled", invalidValue("micEnabled", true)).value_or(false);
  config.cameraEnabled = in.flag("cameraEnabled", invalidValue("cameraEnabled", true)).value_or(false);
  config.keyboardEnabled = in.flag("keyboardEnabled", invalidValue("keyboardEnabled", true)).value_or(false);
  config.micDeviceId = in.text("micDeviceId", {}, invalidValue("micDeviceId"));
  config.micDeviceName = in.text("micDeviceName", {}, invalidValue("micDeviceName"));
  config.cameraDeviceId = in.text("cameraDeviceId", {}, invalidValue("cameraDeviceId"));
  config.cameraDeviceName = in.text("cameraDeviceName", {}, invalidValue("cameraDeviceName"));
  config.iosDeviceId = in.text("iosDeviceId", {}, invalidValue("iosDeviceId"));
  config.iosDeviceName = in.text("iosDeviceName", {}, invalidValue("iosDeviceName"));

  int areaCount = 0;
  for (const auto& value : area) areaCount += value ? 1 : 0;
  if (areaCount != 0 && areaCount != 4) in.refuse("x, y, width and height must be provided together");
  if (areaCount == 4 && (*area[2] <= 0 || *area[3] <= 0)) in.refuse("width and height must be positive");
  if (frameRate && (*frameRate < 1 || *frameRate > 240)) in.refuse("frameRate must be between 1 and 240");
  if (!in.ok()) return std::unexpected(*in.error());

  config.x = area[0];
  config.y = area[1];
  config.width = area[2];
  config.height = area[3];
  if (frameRate) config.frameRate = *frameRate;
  config.outputPath = std::move(*outputPath);
  return config;
}

std::expected<DeviceSwitch, std::string> parseDeviceSwitchParams(const std::optional<Params>& params,
                                                                 bool withDevice) {
  RequestParams in(params);
  const auto enabled = in.flag("enabled", RequestParams::fixed("enabled is required", true));
  DeviceSwitch request{enabled.value_or(false), std::nullopt, std::nullopt};
  if (withDevice) {
    request.deviceId = in.text("deviceId", {}, RequestParams::fixed("deviceId has an invalid type"));
    request.deviceName = in.text("deviceName", {}, RequestParams::fixed("deviceName has an invalid type"));
  }
  if (!in.ok()) return std::unexpected(*in.error());
  return request;
}

}  // namespace marvokel::daemon
