#pragma once

// What the "screen-recorder" module needs of a recorder. The screen recorder
// and the iOS-device recorder each implement it; the module owns one of each.
//
// Threads: every call is made on the main thread (the daemon's Qt event
// loop), and every completion and `onError` call must come back on the main
// thread, once. A completion may be called before the call returns. Errors
// follow RecordingRecords.h: none or a value = success, a `RecorderFailure`
// = failure.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/recording/RecordingRecords.h"

namespace marvokel::daemon {

using RecorderDone = std::function<void(std::optional<RecorderFailure>)>;
using RecorderStopDone = std::function<void(std::expected<RecordingResult, RecorderFailure>)>;

struct RecorderStatus {
  RecorderState state = RecorderState::idle;
  double duration = 0;  // seconds on the recording timeline
};

class ScreenRecorderBackend {
 public:
  virtual ~ScreenRecorderBackend() = default;

  // Starts recording `config` as session `sessionId` (passed back with later
  // failures through `onError`). The iOS-device recorder configures itself
  // from `config` first and completes once the device delivered its first
  // frame.
  virtual void start(RecordingConfig config, std::uint64_t sessionId, RecorderDone done) = 0;
  virtual void stop(RecorderStopDone done) = 0;
  virtual std::optional<RecorderFailure> pause() = 0;
  virtual std::optional<RecorderFailure> resume() = 0;
  virtual RecorderStatus status() const = 0;

  // Live device changes; the iOS-device recorder is never asked for them.
  virtual void setMicrophone(bool enabled, std::optional<std::string> deviceId, std::optional<std::string> deviceName,
                             RecorderDone done) = 0;
  virtual void setSystemAudio(bool enabled, RecorderDone done) = 0;
  virtual void setCamera(bool enabled, RecorderDone done) = 0;

  // Set by the module when it is created: asynchronous failures of the
  // active session (session id, failure), called on the main thread.
  std::function<void(std::uint64_t, RecorderFailure)> onError;
};

// The two recorders the module drives.
struct RecorderBackends {
  std::unique_ptr<ScreenRecorderBackend> screen;
  std::unique_ptr<ScreenRecorderBackend> ios;
};

// The recorders of this build: the screen recorder and the iOS-device recorder.
RecorderBackends makeRecorderBackends();

}  // namespace marvokel::daemon
