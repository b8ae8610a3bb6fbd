#pragma once

#include <optional>
#include <string>

namespace marvokel::daemon {

// The camera the bubble should show. The resolution only decides whether a
// request counts as a change: the preview always runs at the camera's best size.
struct CameraPreviewSource {
  std::optional<std::string> deviceId;
  std::optional<std::string> deviceName;
  std::string resolution = "720p";
  friend bool operator==(const CameraPreviewSource&, const CameraPreviewSource&) = default;
};

}  // namespace marvokel::daemon
