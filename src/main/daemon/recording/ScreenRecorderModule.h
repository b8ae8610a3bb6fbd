#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/protocol/DaemonContract.h"
#include "daemon/core/Module.h"
#include "daemon/recording/RecorderBackends.h"
#include "daemon/recording/RecorderLifecycle.h"

namespace marvokel::daemon {

// "screen-recorder": one recording session at a time on the screen recorder
// or the iOS-device recorder.
//
// Threads: everything runs on the main thread without locks. A flow that
// waits for a recorder continues in the recorder's completion (also on the
// main thread), so other requests are answered meanwhile: a "status" sent
// after a "start" can be answered before the start reply.
class ScreenRecorderModule final : public ContractModule<protocol::DaemonContract::ScreenRecorder> {
 public:
  // The recorders of this build.
  explicit ScreenRecorderModule(LineWriter& out);
  ScreenRecorderModule(LineWriter& out, RecorderBackends backends);
  ~ScreenRecorderModule() override;

  // A recording that is starting, running or stopping is stopped as a "stop"
  // request would (its "stopped" event included); `done` runs when it has.
  void finishForExit(std::function<void()> done) override;

 protected:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

 private:
  struct StartupError {
    RecorderBackend backend;
    std::uint64_t sessionID;
    RecorderFailure error;
  };

  void handleStart(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handlePause(const std::string& requestId);
  void handleResume(const std::string& requestId);
  void handleStop(const std::string& requestId);
  void handleStatus(const std::string& requestId);
  void handleSetMicrophone(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleSetSystemAudio(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleSetCamera(const std::optional<protocol::Params>& params, const std::string& requestId);

  void startRecorder(RecorderBackend backend, std::uint64_t sessionID, RecordingConfig config,
                     const std::string& requestId, VoidTask task);
  void stopRecording(std::uint64_t sessionID, StopDone done);
  void receiveRecorderError(RecorderBackend backend, std::uint64_t sessionID, RecorderFailure error);
  void deliverRecorderError(RecorderBackend backend, std::uint64_t sessionID, const RecorderFailure& error);
  bool emitRecorderError(const RecorderFailure& error);
  void flushStartupErrors(std::uint64_t sessionID);
  void clearStartupErrors(std::uint64_t sessionID);
  bool guardLiveDeviceChange(const std::string& requestId);

  ScreenRecorderBackend& backend(RecorderBackend which);
  void respondFailure(const std::string& requestId, const RecorderFailure& failure, std::string_view fallbackCode);
  // Wraps a continuation so that it does nothing once the module is gone.
  template <typename F>
  auto whileAlive(F f);

  std::unique_ptr<ScreenRecorderBackend> screenRecorder_;
  std::unique_ptr<ScreenRecorderBackend> iosRecorder_;
  RecorderModuleLifecycle recorderLifecycle_;
  std::optional<VoidTask> startTask_;
  std::optional<std::uint64_t> startTaskSessionID_;
  std::vector<StartupError> startupErrors_;
  RecorderStopCoordinator stopCoordinator_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace marvokel::daemon
