#pragma once

// Checks of the "screen-recorder" request parameters, in the fixed order
// whose first failure is the one answered (code INVALID_PARAMS).

#include <expected>
#include <optional>
#include <string>

#include "common/protocol/AnyCodable.h"
#include "daemon/recording/RecordingRecords.h"

namespace marvokel::daemon {

// "start": the config, or the INVALID_PARAMS message.
std::expected<RecordingConfig, std::string> parseStartParams(const std::optional<protocol::Params>& params);

struct DeviceSwitch {
  bool enabled = false;
  std::optional<std::string> deviceId;    // setMicrophone only
  std::optional<std::string> deviceName;  // setMicrophone only
};

// "setMicrophone" (withDevice) and "setSystemAudio"/"setCamera".
std::expected<DeviceSwitch, std::string> parseDeviceSwitchParams(const std::optional<protocol::Params>& params,
                                                                  bool withDevice);

}  // namespace marvokel::daemon
