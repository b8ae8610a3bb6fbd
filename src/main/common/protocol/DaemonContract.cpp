#include "common/protocol/DaemonContract.h"

namespace marvokel::protocol::DaemonContract {

const std::set<std::string>& macOSModules() {
  static const std::set<std::string> modules = [] {
    std::set<std::string> names;
    for (std::string_view name :
         {CameraPreview::module, DesktopHelper::module, DesktopWallpaper::module, FreezeScreen::module,
          MediaDevices::module, OCR::module, Print::module, QRCode::module, RecordingControl::module,
          RecordingOverlay::module, Screenshot::module, ScreenRecorder::module, ScrollCapture::module,
          TimerControl::module, WindowSelector::module})
      names.emplace(name);
    return names;
  }();
  return modules;
}

}  // namespace marvokel::protocol::DaemonContract
