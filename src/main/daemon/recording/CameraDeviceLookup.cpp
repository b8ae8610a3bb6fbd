#include "daemon/recording/CameraDeviceLookup.h"

namespace marvokel::daemon::CameraDeviceLookup {

std::optional<CameraDevice> find(CameraSystem& cameras, const std::optional<std::string>& id,
                                 const std::optional<std::string>& name) {
  const auto found = match(
      id, name, cameras.devices(), [](const CameraDevice& d) -> const std::string& { return d.uniqueID; },
      [](const CameraDevice& d) -> const std::string& { return d.localizedName; });
  if (found) return found;
  return cameras.defaultDevice();
}

}  // namespace marvokel::daemon::CameraDeviceLookup
