#include "daemon/capture/CaptureWindowRegistryLink.h"

#include "daemon/recording/RecordingCaptureWindowRegistry.h"

namespace marvokel::daemon {
namespace {

// The capture modules' view of the process-wide capture-window registry.
class SharedRegistryLink final : public ScreenshotWindowRegistry {
 public:
  std::set<std::uint32_t> beginScreenshot() override { return RecordingCaptureWindowRegistry::shared().beginScreenshot(); }
  void finishScreenshot() override { RecordingCaptureWindowRegistry::shared().finishScreenshot(); }
  std::set<std::uint32_t> windowIds() override {
    const auto ids = RecordingCaptureWindowRegistry::shared().currentWindowIDs();
    return {ids.begin(), ids.end()};
  }
};

}  // namespace

ScreenshotWindowRegistry& captureWindowRegistry() {
  static SharedRegistryLink link;
  return link;
}

}  // namespace marvokel::daemon
