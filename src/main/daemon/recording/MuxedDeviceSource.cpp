#include "daemon/recording/MuxedDeviceSource.h"

namespace marvokel::daemon {
namespace {

// Linux has no way to capture an attached phone's or tablet's screen.
class NoMuxedDevices final : public MuxedDeviceSource {
 public:
  void allowScreenCaptureDevices() override {}
  std::vector<MuxedDevice> devices() override { return {}; }
  std::expected<std::unique_ptr<MuxedDeviceSession>, std::string> openSession(const MuxedDevice&) override {
    return std::unexpected(std::string("iOS device capture is not available on this system"));
  }
};

}  // namespace

std::shared_ptr<MuxedDeviceSource> systemMuxedDevices() { return std::make_shared<NoMuxedDevices>(); }

}  // namespace marvokel::daemon
