#include "daemon/recording/RecorderBackends.h"

#include "daemon/recording/IOSDeviceRecorder.h"
#include "daemon/recording/ScreenCaptureRecorder.h"

namespace marvokel::daemon {

RecorderBackends makeRecorderBackends() {
  RecorderBackends backends;
  backends.screen = std::make_unique<ScreenCaptureRecorder>(ScreenCaptureRecorder::systemServices());
  backends.ios = std::make_unique<IOSDeviceRecorder>();
  return backends;
}

}  // namespace marvokel::daemon
