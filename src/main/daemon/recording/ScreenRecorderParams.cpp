#include "daemon/recording/ScreenRecorderParams.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace marvokel::daemon {
namespace {

using protocol::AnyCodable;
using protocol::Params;

// A value the wire's JSON layer decoded as an integer (whole numbers written
// as 3.0 included); fractional numbers are not.
std::optional<std::int64_t> integer(const AnyCodable& value) {
  const auto& json = value.value();
  if (json.is_number_unsigned()) {
    const auto u = json.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (json.is_number_integer()) return json.get<std::int64_t>();
  return std::nullopt;
}

bool integerIn(const AnyCodable& value, std::int64_t low, std::int64_t high) {
  const auto i = integer(value);
  return i && *i >= low && *i <= high;
}

const AnyCodable* find(const Params& params, std::string_view key) {
  const auto it = params.find(std::string(key));
  return it == params.end() ? nullptr : &it->second;
}

// Present and not null.
const AnyCodable* given(const Params& params, std::string_view key) {
  const AnyCodable* value = find(params, key);
  return value != nullptr && !value->isNull() ? value : nullptr;
}

constexpr std::array<std::string_view, 4> areaKeys{"x", "y", "width", "height"};
constexpr std::array<std::string_view, 4> boolKeys{"includeAudio", "micEnabled", "cameraEnabled", "keyboardEnabled"};
constexpr std::array<std::string_view, 6> stringKeys{"micDeviceId",      "micDeviceName", "cameraDeviceId",
                                                      "cameraDeviceName", "iosDeviceId",   "iosDeviceName"};
constexpr std::int64_t maxUInt32 = std::numeric_limits<std::uint32_t>::max();

std::optional<std::string_view> invalidStartField(const Params& params) {
  for (const auto key : areaKeys) {
    if (const auto* v = given(params, key);
        v && !integerIn(*v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())) {
      return key;
    }
  }
  if (const auto* v = given(params, "displayId"); v && !integerIn(*v, 0, maxUInt32)) return "displayId";
  if (const auto* v = given(params, "windowId"); v && !integerIn(*v, 1, maxUInt32)) return "windowId";
  if (const auto* v = given(params, "excludedWindowIds")) {
    const auto items = v->array();
    if (!items) return "excludedWindowIds";
    for (const auto& item : *items) {
      if (!integerIn(item, 1, maxUInt32)) return "excludedWindowIds";
    }
  }
  // A null frame rate or flag is a wrong value, not an absent one.
  if (const auto* v = find(params, "frameRate"); v && !integer(*v)) return "frameRate";
  for (const auto key : boolKeys) {
    if (const auto* v = find(params, key); v && !v->boolValue()) return key;
  }
  for (const auto key : stringKeys) {
    if (const auto* v = given(params, key); v && !v->string()) return key;
  }
  return std::nullopt;
}

bool flag(const Params& params, std::string_view key, bool fallback) {
  const auto* v = find(params, key);
  return v ? *v->boolValue() : fallback;
}

std::optional<std::string> text(const Params& params, std::string_view key) {
  const auto* v = given(params, key);
  return v ? v->string() : std::nullopt;
}

}  // namespace

std::expected<RecordingConfig, std::string> parseStartParams(const std::optional<Params>& maybeParams) {
  if (!maybeParams) return std::unexpected("start requires params");
  const Params& params = *maybeParams;
  const auto* output = find(params, "outputPath");
  if (output == nullptr || !output->string()) return std::unexpected("outputPath is required");
  if (const auto key = invalidStartField(params)) return std::unexpected(std::string(*key) + " has an invalid value");

  int areaCount = 0;
  for (const auto key : areaKeys) areaCount += given(params, key) != nullptr ? 1 : 0;
  if (areaCount != 0 && areaCount != 4) return std::unexpected("x, y, width and height must be provided together");
  if (areaCount == 4 && (*integer(*given(params, "width")) <= 0 || *integer(*given(params, "height")) <= 0)) {
    return std::unexpected("width and height must be positive");
  }
  if (const auto* rate = find(params, "frameRate")) {
    const auto value = *integer(*rate);
    if (value < 1 || value > 240) return std::unexpected("frameRate must be between 1 and 240");
  }

  RecordingConfig config;
  const auto area = [&](std::string_view key) -> std::optional<std::int64_t> {
    const auto* v = given(params, key);
    return v ? integer(*v) : std::nullopt;
  };
  config.x = area("x");
  config.y = area("y");
  config.width = area("width");
  config.height = area("height");
  if (const auto* v = given(params, "displayId")) config.displayID = static_cast<std::uint32_t>(*integer(*v));
  if (const auto* v = given(params, "windowId")) config.windowID = static_cast<std::uint32_t>(*integer(*v));
  if (const auto* v = given(params, "excludedWindowIds")) {
    const auto items = v->array();
    for (const auto& item : *items) config.excludedWindowIDs.push_back(*integer(item));
  }
  config.includeAudio = flag(params, "includeAudio", true);
  config.micEnabled = flag(params, "micEnabled", false);
  config.micDeviceId = text(params, "micDeviceId");
  config.micDeviceName = text(params, "micDeviceName");
  config.cameraEnabled = flag(params, "cameraEnabled", false);
  config.cameraDeviceId = text(params, "cameraDeviceId");
  config.cameraDeviceName = text(params, "cameraDeviceName");
  config.keyboardEnabled = flag(params, "keyboardEnabled", false);
  if (const auto* rate = find(params, "frameRate")) config.frameRate = *integer(*rate);
  config.outputPath = *output->string();
  config.iosDeviceId = text(params, "iosDeviceId");
  config.iosDeviceName = text(params, "iosDeviceName");
  return config;
}

std::expected<DeviceSwitch, std::string> parseDeviceSwitchParams(const std::optional<Params>& params,
                                                                 bool withDevice) {
  const AnyCodable* enabled = params ? find(*params, "enabled") : nullptr;
  if (enabled == nullptr || !enabled->boolValue()) return std::unexpected("enabled is required");
  DeviceSwitch request{*enabled->boolValue(), std::nullopt, std::nullopt};
  if (!withDevice) return request;
  for (const auto key : {std::string_view("deviceId"), std::string_view("deviceName")}) {
    if (const auto* v = given(*params, key); v && !v->string()) {
      return std::unexpected(std::string(key) + " has an invalid type");
    }
  }
  request.deviceId = text(*params, "deviceId");
  request.deviceName = text(*params, "deviceName");
  return request;
}

}  // namespace marvokel::daemon
