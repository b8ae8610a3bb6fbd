#include "daemon/CaptureWindowRegistryLink.h"

#include "platform/CaptureExclusion.h"

namespace marvokel::daemon {
namespace {

class MarkedWindowsRegistry final : public ScreenshotWindowRegistry {
 public:
  std::set<std::uint32_t> beginScreenshot() override {
    ++inProgress_;
    return windowIds();
  }
  void finishScreenshot() override {
    if (inProgress_ > 0) --inProgress_;
  }
  std::set<std::uint32_t> windowIds() override {
    const auto marked = platform::captureExcludedWindows();
    return {marked.begin(), marked.end()};
  }

 private:
  int inProgress_ = 0;  // main thread only
};

}  // namespace

ScreenshotWindowRegistry& captureWindowRegistry() {
  static MarkedWindowsRegistry registry;
  return registry;
}

}  // namespace marvokel::daemon
