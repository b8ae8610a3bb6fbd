#include "common/protocol/DaemonContract.h"

#include <gtest/gtest.h>

namespace marvokel::protocol::DaemonContract {
namespace {

TEST(DaemonContract, MethodsMatchTheirWireStringsExactly) {
  EXPECT_EQ(methodFromRaw<Screenshot>("capture-area"), Screenshot::Method::captureArea);
  EXPECT_FALSE(methodFromRaw<Screenshot>("captureArea"));
  EXPECT_EQ(methodFromRaw<RecordingControl>("listIOSDevices"), RecordingControl::Method::listIosDevices);
  EXPECT_FALSE(methodFromRaw<RecordingControl>("listIosDevices"));
  EXPECT_FALSE(methodFromRaw<DesktopHelper>("Show"));
  EXPECT_FALSE(methodFromRaw<DesktopHelper>(" show"));
  EXPECT_EQ(rawValue<Screenshot>(Screenshot::Method::captureWindow), "capture-window");
  EXPECT_EQ(rawValue<ScreenRecorder>(ScreenRecorder::Method::setSystemAudio), "setSystemAudio");
}

template <ModuleContract C>
void expectRoundTrip() {
  for (const auto& entry : C::methods) {
    EXPECT_EQ(methodFromRaw<C>(entry.wire), entry.method) << C::module << " " << entry.wire;
    EXPECT_EQ(rawValue<C>(entry.method), entry.wire);
  }
}

TEST(DaemonContract, EveryMethodRoundTrips) {
  expectRoundTrip<CameraPreview>();
  expectRoundTrip<DesktopHelper>();
  expectRoundTrip<DesktopWallpaper>();
  expectRoundTrip<FreezeScreen>();
  expectRoundTrip<MediaDevices>();
  expectRoundTrip<OCR>();
  expectRoundTrip<Print>();
  expectRoundTrip<QRCode>();
  expectRoundTrip<RecordingControl>();
  expectRoundTrip<RecordingOverlay>();
  expectRoundTrip<Screenshot>();
  expectRoundTrip<ScreenRecorder>();
  expectRoundTrip<ScrollCapture>();
  expectRoundTrip<TimerControl>();
  expectRoundTrip<WindowSelector>();
}

TEST(DaemonContract, FifteenModuleNames) {
  const std::set<std::string> expected = {
      "camera-preview", "desktop-helper", "desktop-wallpaper", "freeze-screen",   "media-devices",
      "ocr",            "print",          "qrcode",            "recording-control", "recording-overlay",
      "screenshot",     "screen-recorder", "scroll-capture",   "timer-control",   "window-selector"};
  EXPECT_EQ(macOSModules(), expected);
  EXPECT_FALSE(macOSModules().contains("system"));
}

}  // namespace
}  // namespace marvokel::protocol::DaemonContract
