#pragma once

#include <cstdint>

// What this desktop can do, for the parts of the app that offer a feature
// only where it exists (the settings catalogue and its pages).
namespace marvokel::platform {

enum class PlatformCapability : std::uint8_t {
  WindowCapture,
  TextRecognition,
  QrCodeScan,
  TimerCapture,
  AllInOne,
  ScreenRecording,
  VideoEditor,
  HideDesktopIcons,
  FreezeScreen,
  CaptureSound,
};

// Whether the running desktop provides `capability`.
bool supports(PlatformCapability capability);

}  // namespace marvokel::platform
