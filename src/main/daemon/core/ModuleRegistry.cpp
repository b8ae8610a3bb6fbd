#include "daemon/core/ModuleRegistry.h"

#include <cstdlib>
#include <memory>

#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "daemon/camera/CameraPreviewModule.h"
#include "daemon/capture/FreezeScreenModule.h"
#include "daemon/capture/ScreenshotModule.h"
#include "daemon/desktop/DesktopHelperModule.h"
#include "daemon/desktop/DesktopWallpaperModule.h"
#include "daemon/devices/MediaDevicesModule.h"
#include "daemon/platform/MediaSupport.h"
#include "daemon/print/PrintModule.h"
#include "daemon/recognition/OCRModule.h"
#include "daemon/recognition/QRCodeModule.h"
#include "daemon/recording/RecordingOverlayModule.h"
#include "daemon/recording/ScreenRecorderModule.h"
#include "daemon/recording/control/RecordingControlModule.h"
#include "daemon/scroll/ScrollCaptureModule.h"
#include "daemon/timer/TimerControlModule.h"
#include "daemon/window_selector/WindowSelectorModule.h"

namespace marvokel::daemon {

namespace contract = protocol::DaemonContract;

void registerModules(Router& router, LineWriter& out) {
  router.registerModule(std::make_unique<OCRModule>(out, backends::lazyTextRecognizer()));
  router.registerModule(std::make_unique<QRCodeModule>(out, backends::lazyBarcodeDetector()));
  router.registerModule(std::make_unique<DesktopWallpaperModule>(out));
  router.registerModule(std::make_unique<WindowSelectorModule>(out));
  router.registerModule(std::make_unique<FreezeScreenModule>(out));
  router.registerModule(std::make_unique<ScreenshotModule>(out));
  router.registerModule(std::make_unique<DesktopHelperModule>(out));
  router.registerModule(std::make_unique<RecordingOverlayModule>(out));
  router.registerModule(std::make_unique<RecordingControlModule>(out));
  router.registerModule(std::make_unique<TimerControlModule>(out));
  router.registerModule(std::make_unique<CameraPreviewModule>(out));
  router.registerModule(std::make_unique<MediaDevicesModule>(out));
  router.registerModule(std::make_unique<PrintModule>(out));
  router.registerModule(std::make_unique<ScrollCaptureModule>(out));
  router.registerModule(std::make_unique<ScreenRecorderModule>(out));
}

void enforceContract(const Router& router) {
  if (router.matchesModules(contract::macOSModules())) return;
  log::write(log::Level::error, "daemon modules do not match the generated contract");
  std::abort();
}

}  // namespace marvokel::daemon
