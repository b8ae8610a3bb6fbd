#include "daemon/ModuleRegistry.h"

#include <cstdlib>
#include <memory>

#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "daemon/CameraPreviewModule.h"
#include "daemon/DesktopHelperModule.h"
#include "daemon/DesktopWallpaperModule.h"
#include "daemon/FreezeScreenModule.h"
#include "daemon/MediaDevicesModule.h"
#include "daemon/OCRModule.h"
#include "daemon/PrintModule.h"
#include "daemon/QRCodeModule.h"
#include "daemon/RecordingControlModule.h"
#include "daemon/RecordingOverlayModule.h"
#include "daemon/ScreenRecorderModule.h"
#include "daemon/ScreenshotModule.h"
#include "daemon/ScrollCaptureModule.h"
#include "daemon/TimerControlModule.h"
#include "daemon/WindowSelectorModule.h"
#include "daemon/platform/MediaSupport.h"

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
