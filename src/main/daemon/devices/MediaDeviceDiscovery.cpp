#include "daemon/devices/MediaDeviceDiscovery.h"

#include <algorithm>

#include "daemon/platform/PulseAudio.h"
#include "daemon/platform/V4l2Cameras.h"

namespace marvokel::daemon {
namespace {

struct Microphones {
  std::vector<MediaDevice> devices;
  std::optional<std::string> defaultId;
};

Microphones readMicrophones() {
  Microphones result;
  const auto sources = pulse::listPulseSources();
  if (!sources) return result;
  for (const auto& source : sources->sources) {
    if (!source.monitor) result.devices.push_back({source.name, source.description});
  }
  // A default that is a monitor is no microphone.
  if (sources->defaultSource &&
      std::any_of(result.devices.begin(), result.devices.end(),
                  [&](const MediaDevice& device) { return device.id == *sources->defaultSource; })) {
    result.defaultId = sources->defaultSource;
  }
  return result;
}

}  // namespace

std::vector<MediaDevice> V4l2CameraEnumerator::cameras() {
  std::vector<MediaDevice> devices;
  for (auto& camera : v4l2::listV4l2Cameras()) devices.push_back({std::move(camera.id), std::move(camera.label)});
  return devices;
}

MediaDeviceDiscovery::MediaDeviceDiscovery(std::shared_ptr<CameraEnumerator> cameras) : cameras_(std::move(cameras)) {}

std::vector<MediaDevice> MediaDeviceDiscovery::microphones() const { return readMicrophones().devices; }

std::optional<std::string> MediaDeviceDiscovery::defaultMicrophoneId() const { return readMicrophones().defaultId; }

std::vector<MediaDevice> MediaDeviceDiscovery::cameras() const { return cameras_->cameras(); }

std::optional<std::string> MediaDeviceDiscovery::defaultCameraId() const {
  const auto devices = cameras();
  if (devices.empty()) return std::nullopt;
  return devices.front().id;
}

MediaDeviceSnapshot MediaDeviceDiscovery::snapshot(bool wantMicrophones, bool wantCameras) const {
  MediaDeviceSnapshot snapshot;
  if (wantMicrophones) {
    auto microphones = readMicrophones();
    snapshot.microphones = std::move(microphones.devices);
    snapshot.defaultMicrophoneId = std::move(microphones.defaultId);
  }
  if (wantCameras) {
    snapshot.cameras = cameras();
    if (!snapshot.cameras.empty()) snapshot.defaultCameraId = snapshot.cameras.front().id;
  }
  return snapshot;
}

}  // namespace marvokel::daemon
