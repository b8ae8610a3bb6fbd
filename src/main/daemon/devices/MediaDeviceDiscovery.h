#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marvokel::daemon {

// One capture device as a reply names it.
struct MediaDevice {
  std::string id;
  std::string label;
  friend bool operator==(const MediaDevice&, const MediaDevice&) = default;
};

// Where cameras come from; the system one reads V4L2 devices.
class CameraEnumerator {
 public:
  virtual ~CameraEnumerator() = default;
  virtual std::vector<MediaDevice> cameras() = 0;
};

class V4l2CameraEnumerator final : public CameraEnumerator {
 public:
  std::vector<MediaDevice> cameras() override;
};

// One look at the capture devices: microphones from the sound server
// (sources that are not an output's monitor), cameras from the enumerator.
struct MediaDeviceSnapshot {
  std::vector<MediaDevice> microphones;
  std::optional<std::string> defaultMicrophoneId;
  std::vector<MediaDevice> cameras;
  std::optional<std::string> defaultCameraId;
};

class MediaDeviceDiscovery {
 public:
  explicit MediaDeviceDiscovery(std::shared_ptr<CameraEnumerator> cameras = std::make_shared<V4l2CameraEnumerator>());

  // Without a sound server there are no microphones.
  std::vector<MediaDevice> microphones() const;
  std::optional<std::string> defaultMicrophoneId() const;
  std::vector<MediaDevice> cameras() const;
  // The first camera: the system has no default of its own.
  std::optional<std::string> defaultCameraId() const;

  MediaDeviceSnapshot snapshot(bool wantMicrophones, bool wantCameras) const;

 private:
  std::shared_ptr<CameraEnumerator> cameras_;
};

}  // namespace marvokel::daemon
