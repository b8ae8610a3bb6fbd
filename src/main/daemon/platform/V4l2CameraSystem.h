#pragma once

#include <memory>
#include <string>

#include "daemon/recording/CameraSystem.h"

namespace marvokel::daemon::backends {

// Cameras as V4L2 capture devices under `devDir`: id = the stable by-id link
// (or the device path), name = the driver's card name, default = the first.
// A session picks the largest YUYV or motion-JPEG size up to 1280x720,
// converts frames to BGRA on a capture thread of its own and stamps them with
// the driver's monotonic buffer time.
std::shared_ptr<CameraSystem> v4l2CameraSystem(std::string devDir = "/dev");

}  // namespace marvokel::daemon::backends
