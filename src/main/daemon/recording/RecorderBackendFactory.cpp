#include "daemon/recording/RecorderBackends.h"

#include "daemon/recording/IOSDeviceRecorder.h"
#include "daemon/recording/ScreenCaptureRecorder.h"

namespace marvokel::daemon {
namespace {

class UnavailableRecorderBackend final : public ScreenRecorderBackend {
 public:
  explicit UnavailableRecorderBackend(std::string message) : message_(std::move(message)) {}

  void start(RecordingConfig, std::uint64_t, RecorderDone done) override { done(failure()); }
  void stop(RecorderStopDone done) override { done(std::unexpected(failure())); }
  std::optional<RecorderFailure> pause() override { return failure(); }
  std::optional<RecorderFailure> resume() override { return failure(); }
  RecorderStatus status() const override { return {}; }
  void setMicrophone(bool, std::optional<std::string>, std::optional<std::string>, RecorderDone done) override {
    done(failure());
  }
  void setSystemAudio(bool, RecorderDone done) override { done(failure()); }
  void setCamera(bool, RecorderDone done) override { done(failure()); }

 private:
  RecorderFailure failure() const { return PlatformFailure{std::string(unavailableFailureDomain), 0, message_}; }
  std::string message_;
};

}  // namespace

std::unique_ptr<ScreenRecorderBackend> unavailableRecorderBackend(std::string message) {
  return std::make_unique<UnavailableRecorderBackend>(std::move(message));
}

RecorderBackends makeRecorderBackends() {
  RecorderBackends backends;
  backends.screen = std::make_unique<ScreenCaptureRecorder>(ScreenCaptureRecorder::systemServices());
  backends.ios = std::make_unique<IOSDeviceRecorder>();
  return backends;
}

}  // namespace marvokel::daemon
