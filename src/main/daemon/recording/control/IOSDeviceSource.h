#pragma once

#include <memory>
#include <string>
#include <vector>

namespace marvokel::daemon {

struct CaptureDeviceEntry {
  std::string id;
  std::string label;
  friend bool operator==(const CaptureDeviceEntry&, const CaptureDeviceEntry&) = default;
};

// External muxed capture devices (screens of attached phones and tablets).
class IOSDeviceSource {
 public:
  virtual ~IOSDeviceSource() = default;
  virtual std::vector<CaptureDeviceEntry> devices() = 0;
};

// This system cannot capture an attached iPhone's or iPad's screen: always none.
class SystemIOSDeviceSource final : public IOSDeviceSource {
 public:
  std::vector<CaptureDeviceEntry> devices() override { return {}; }
};

// The devices whose name says iPhone or iPad, in any letter case, in their order.
std::vector<CaptureDeviceEntry> iosDevices(const std::vector<CaptureDeviceEntry>& all);

}  // namespace marvokel::daemon
