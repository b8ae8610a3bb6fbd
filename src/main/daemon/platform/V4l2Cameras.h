#pragma once

#include <string>
#include <vector>

namespace marvokel::daemon::v4l2 {

struct V4l2Camera {
  std::string id;     // the stable /dev/v4l/by-id link when there is one, else the device path
  std::string label;  // the driver's card name
};

// Video capture devices under `devDir` (/dev), in device-number order.
// Metadata and output-only nodes are left out.
std::vector<V4l2Camera> listV4l2Cameras(const std::string& devDir = "/dev");

}  // namespace marvokel::daemon::v4l2
