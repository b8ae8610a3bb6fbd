#include "daemon/recording/MicrophoneCapture.h"

namespace marvokel::daemon {

std::expected<MicrophoneDevice, std::string> resolveMicrophoneDevice(MicrophoneSystem& system,
                                                                     const std::optional<std::string>& deviceId,
                                                                     const std::optional<std::string>& deviceName) {
  const std::vector<MicrophoneDevice> devices = system.devices();
  if (deviceName && !deviceName->empty()) {
    const std::string& name = *deviceName;
    for (const auto& device : devices) {
      if (device.name == name) return device;
    }
    for (const auto& device : devices) {
      // An empty device name lies within every name but is no match for one.
      if (device.name.empty()) continue;
      if (device.name.find(name) != std::string::npos || name.find(device.name) != std::string::npos) return device;
    }
  }
  if (deviceId && !deviceId->empty()) {
    for (const auto& device : devices) {
      if (device.uniqueID == *deviceId) return device;
    }
  }
  if (auto fallback = system.defaultDevice()) return *fallback;
  return std::unexpected("No microphone found");
}

}  // namespace marvokel::daemon
