#include "daemon/recording/control/IOSDeviceSource.h"

#include <QString>

namespace marvokel::daemon {

std::vector<CaptureDeviceEntry> iosDevices(const std::vector<CaptureDeviceEntry>& all) {
  std::vector<CaptureDeviceEntry> kept;
  for (const auto& device : all) {
    const QString name = QString::fromStdString(device.label).toLower();
    if (name.contains(QLatin1String("iphone")) || name.contains(QLatin1String("ipad"))) kept.push_back(device);
  }
  return kept;
}

}  // namespace marvokel::daemon
