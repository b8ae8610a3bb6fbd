#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/json/JsonFwd.h"

namespace marvokel::state {

struct PreviewPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PreviewPoint&) const = default;
};

// The last position of the camera bubble the daemon reported. Written on
// the "daemon-reader" thread, read by the recording control.
class CameraPreviewPosition {
 public:
  std::optional<PreviewPoint> get() const;
  void set(PreviewPoint point);

 private:
  mutable std::mutex mutex_;
  std::optional<PreviewPoint> point_;  // guarded by mutex_
};

CameraPreviewPosition& camera_preview_position();

}  // namespace marvokel::state

namespace marvokel::main {

// Daemon event listener: stores the position of "camera-preview:position-changed"
// when both "x" and "y" are integers in the 32-bit signed range; every other
// event, and a malformed one, is ignored.
void camera_preview_moved(const std::string& event, const json::Json& data, state::CameraPreviewPosition& slot);
void camera_preview_moved(const std::string& event, const json::Json& data);

}  // namespace marvokel::main
