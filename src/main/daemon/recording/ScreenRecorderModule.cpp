#include "daemon/recording/ScreenRecorderModule.h"

#include <utility>

#include "common/json/Json.h"
#include "common/protocol/ErrorCodes.h"
#include "daemon/recording/OutputPathRules.h"
#include "daemon/recording/ScreenRecorderParams.h"

namespace marvokel::daemon {
namespace {

using json::Json;

constexpr const char* noRecordingActive = "No recording is active";
constexpr const char* sessionNoLongerActive = "Recording session is no longer active";

Json optionalText(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// The eight result keys, as the stop reply and "stopped" carry them.
Json resultFields(const RecordingResult& result) {
  return Json{{"outputPath", result.outputPath},
              {"cursorPath", optionalText(result.cursorPath)},
              {"cameraPath", optionalText(result.cameraPath)},
              {"cameraTrackMissing", result.cameraTrackMissing},
              {"keysPath", optionalText(result.keysPath)},
              {"systemAudioPath", optionalText(result.systemAudioPath)},
              {"micAudioPath", optionalText(result.micAudioPath)},
              {"duration", result.duration}};
}

}  // namespace

template <typename F>
auto ScreenRecorderModule::whileAlive(F f) {
  return [weak = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) mutable {
    if (weak.expired()) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

ScreenRecorderModule::ScreenRecorderModule(LineWriter& out) : ScreenRecorderModule(out, makeRecorderBackends()) {}

ScreenRecorderModule::ScreenRecorderModule(LineWriter& out, RecorderBackends backends)
    : ContractModule(out), screenRecorder_(std::move(backends.screen)), iosRecorder_(std::move(backends.ios)) {
  screenRecorder_->onError = whileAlive([this](std::uint64_t sessionID, RecorderFailure error) {
    receiveRecorderError(RecorderBackend::screen, sessionID, std::move(error));
  });
  iosRecorder_->onError = whileAlive([this](std::uint64_t sessionID, RecorderFailure error) {
    receiveRecorderError(RecorderBackend::ios, sessionID, std::move(error));
  });
}

ScreenRecorderModule::~ScreenRecorderModule() {
  // Callbacks still held by the recorders find the module gone.
  alive_.reset();
  screenRecorder_->onError = nullptr;
  iosRecorder_->onError = nullptr;
}

void ScreenRecorderModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                        const std::string& requestId) {
  switch (method) {
    case Method::start: handleStart(params, requestId); return;
    case Method::pause: handlePause(requestId); return;
    case Method::resume: handleResume(requestId); return;
    case Method::stop: handleStop(requestId); return;
    case Method::status: handleStatus(requestId); return;
    case Method::setMicrophone: handleSetMicrophone(params, requestId); return;
    case Method::setSystemAudio: handleSetSystemAudio(params, requestId); return;
    case Method::setCamera: handleSetCamera(params, requestId); return;
  }
}

ScreenRecorderBackend& ScreenRecorderModule::backend(RecorderBackend which) {
  return which == RecorderBackend::ios ? *iosRecorder_ : *screenRecorder_;
}

void ScreenRecorderModule::respondFailure(const std::string& requestId, const RecorderFailure& failure,
                                          std::string_view fallbackCode) {
  if (const auto* own = failure.recorderError()) {
    respondError(requestId, std::string(own->code()), own->description());
  } else {
    respondError(requestId, std::string(fallbackCode), failure.description());
  }
}

void ScreenRecorderModule::handleStart(const std::optional<protocol::Params>& params, const std::string& requestId) {
  auto config = parseStartParams(params);
  if (!config) {
    respondError(requestId, protocol::error_code::kInvalidParams, config.error());
    return;
  }
  // Nothing already there is overwritten, and a path cut short or relative
  // to the daemon's folder is no place to record to.
  if (auto problem = outputPathProblem(config->outputPath)) {
    respondError(requestId, protocol::error_code::kInvalidParams, *problem);
    return;
  }
  const RecorderBackend which = config->isIOSDeviceRecording() ? RecorderBackend::ios : RecorderBackend::screen;
  const auto sessionID = recorderLifecycle_.beginStart(which);
  if (!sessionID) {
    respondError(requestId, protocol::error_code::kInvalidState,
                 "A recording is already starting, active, or stopping");
    return;
  }
  VoidTask task;
  startTask_ = task;
  startTaskSessionID_ = *sessionID;
  task.onDone(whileAlive([this, id = *sessionID](const std::monostate&) {
    if (startTaskSessionID_ == id) {
      startTask_.reset();
      startTaskSessionID_.reset();
    }
  }));
  startRecorder(which, *sessionID, std::move(*config), requestId, task);
}

void ScreenRecorderModule::startRecorder(RecorderBackend which, std::uint64_t sessionID, RecordingConfig config,
                                         const std::string& requestId, VoidTask task) {
  const std::string outputPath = config.outputPath;
  backend(which).start(
      std::move(config), sessionID,
      whileAlive([this, which, sessionID, requestId, outputPath, task](std::optional<RecorderFailure> failure) {
        if (failure) {
          recorderLifecycle_.finishStart(sessionID, false);
          respondFailure(requestId, *failure, protocol::error_code::kStartFailed);
          clearStartupErrors(sessionID);
          task.complete({});
          return;
        }
        recorderLifecycle_.finishStart(sessionID, true);
        const RecorderStatus status = backend(which).status();
        respond(requestId, Json{{"success", true},
                                {"state", rawValue(status.state)},
                                {"message", which == RecorderBackend::ios ? "iOS device recording started"
                                                                          : "Recording started"},
                                {"outputPath", outputPath}});
        emit("started", Json{{"outputPath", outputPath}});
        flushStartupErrors(sessionID);
        clearStartupErrors(sessionID);
        task.complete({});
      }));
}

void ScreenRecorderModule::handlePause(const std::string& requestId) {
  const auto& phase = recorderLifecycle_.phase();
  if (phase.kind != RecorderModuleLifecycle::Phase::Kind::recording) {
    respondError(requestId, protocol::error_code::kInvalidState, noRecordingActive);
    return;
  }
  auto& recorder = backend(phase.backend);
  if (const auto failure = recorder.pause()) {
    respondFailure(requestId, *failure, protocol::error_code::kPauseFailed);
    return;
  }
  const RecorderStatus status = recorder.status();
  respond(requestId, Json{{"success", true},
                          {"state", rawValue(status.state)},
                          {"message", "Recording paused"},
                          {"duration", status.duration}});
  emit("paused", Json{{"duration", status.duration}});
}

void ScreenRecorderModule::handleResume(const std::string& requestId) {
  const auto& phase = recorderLifecycle_.phase();
  if (phase.kind != RecorderModuleLifecycle::Phase::Kind::recording) {
    respondError(requestId, protocol::error_code::kInvalidState, noRecordingActive);
    return;
  }
  auto& recorder = backend(phase.backend);
  if (const auto failure = recorder.resume()) {
    respondFailure(requestId, *failure, protocol::error_code::kResumeFailed);
    return;
  }
  const RecorderStatus status = recorder.status();
  respond(requestId, Json{{"success", true},
                          {"state", rawValue(status.state)},
                          {"message", "Recording resumed"},
                          {"duration", status.duration}});
  emit("resumed", Json{{"duration", status.duration}});
}

void ScreenRecorderModule::handleStop(const std::string& requestId) {
  const auto sessionID = recorderLifecycle_.currentSessionID();
  if (!sessionID) {
    respondError(requestId, protocol::error_code::kInvalidState, noRecordingActive);
    return;
  }
  stopRecording(*sessionID, [this, requestId](const StopOutcome& outcome) {
    if (!outcome) {
      respondFailure(requestId, outcome.error(), protocol::error_code::kStopFailed);
      return;
    }
    Json reply{{"success", true}, {"state", "idle"}, {"message", "Recording stopped"}};
    const Json fields = resultFields(*outcome);
    for (const auto& [key, value] : fields.items()) reply[key] = value;
    respond(requestId, std::move(reply));
  });
}

void ScreenRecorderModule::stopRecording(std::uint64_t sessionID, StopDone done) {
  if (!recorderLifecycle_.isCurrent(sessionID)) {
    done(std::unexpected(RecorderFailure(RecorderError::invalidState(sessionNoLongerActive))));
    return;
  }
  std::optional<VoidTask> startup;
  if (startTaskSessionID_ == sessionID) startup = startTask_;
  stopCoordinator_.stop(
      sessionID, std::move(startup),
      whileAlive([this, sessionID](StopDone finish) {
        const auto which = recorderLifecycle_.beginStop(sessionID);
        if (!which) {
          finish(std::unexpected(RecorderFailure(RecorderError::invalidState(sessionNoLongerActive))));
          return;
        }
        backend(*which).stop(whileAlive(
            [this, sessionID, finish](const std::expected<RecordingResult, RecorderFailure>& result) {
              if (result) emit("stopped", resultFields(*result));
              // The session is over even when its recorder's stop failed.
              recorderLifecycle_.finishStop(sessionID);
              finish(result);
            }));
      }),
      std::move(done));
}

void ScreenRecorderModule::finishForExit(std::function<void()> done) {
  const auto sessionID = recorderLifecycle_.currentSessionID();
  if (!sessionID) return done();
  stopRecording(*sessionID, [done = std::move(done)](const StopOutcome&) { done(); });
}

void ScreenRecorderModule::handleStatus(const std::string& requestId) {
  const auto& recorder = recorderLifecycle_.currentBackend() == RecorderBackend::ios ? *iosRecorder_ : *screenRecorder_;
  const RecorderStatus status = recorder.status();
  respond(requestId, Json{{"state", rawValue(status.state)}, {"duration", status.duration}});
}

bool ScreenRecorderModule::guardLiveDeviceChange(const std::string& requestId) {
  if (recorderLifecycle_.currentBackend() != RecorderBackend::ios) return true;
  respondError(requestId, protocol::error_code::kUnsupported,
               "Device changes are not supported while recording an iOS device");
  return false;
}

void ScreenRecorderModule::handleSetMicrophone(const std::optional<protocol::Params>& params,
                                               const std::string& requestId) {
  auto request = parseDeviceSwitchParams(params, true);
  if (!request) {
    respondError(requestId, protocol::error_code::kInvalidParams, request.error());
    return;
  }
  if (!guardLiveDeviceChange(requestId)) return;
  const bool enabled = request->enabled;
  screenRecorder_->setMicrophone(enabled, request->deviceId, request->deviceName,
                                 whileAlive([this, requestId, enabled](std::optional<RecorderFailure> failure) {
                                   if (failure) {
                                     respondFailure(requestId, *failure, protocol::error_code::kSetMicrophoneFailed);
                                   } else {
                                     respond(requestId, Json{{"success", true}, {"enabled", enabled}});
                                   }
                                 }));
}

void ScreenRecorderModule::handleSetSystemAudio(const std::optional<protocol::Params>& params,
                                                const std::string& requestId) {
  auto request = parseDeviceSwitchParams(params, false);
  if (!request) {
    respondError(requestId, protocol::error_code::kInvalidParams, request.error());
    return;
  }
  if (!guardLiveDeviceChange(requestId)) return;
  const bool enabled = request->enabled;
  screenRecorder_->setSystemAudio(enabled,
                                  whileAlive([this, requestId, enabled](std::optional<RecorderFailure> failure) {
                                    if (failure) {
                                      respondFailure(requestId, *failure, protocol::error_code::kSetSystemAudioFailed);
                                    } else {
                                      respond(requestId, Json{{"success", true}, {"enabled", enabled}});
                                    }
                                  }));
}

void ScreenRecorderModule::handleSetCamera(const std::optional<protocol::Params>& params,
                                           const std::string& requestId) {
  auto request = parseDeviceSwitchParams(params, false);
  if (!request) {
    respondError(requestId, protocol::error_code::kInvalidParams, request.error());
    return;
  }
  if (!guardLiveDeviceChange(requestId)) return;
  const bool enabled = request->enabled;
  screenRecorder_->setCamera(enabled, whileAlive([this, requestId, enabled](std::optional<RecorderFailure> failure) {
                               if (failure) {
                                 respondFailure(requestId, *failure, protocol::error_code::kSetCameraFailed);
                               } else {
                                 respond(requestId, Json{{"success", true}, {"enabled", enabled}});
                               }
                             }));
}

void ScreenRecorderModule::receiveRecorderError(RecorderBackend which, std::uint64_t sessionID,
                                                RecorderFailure error) {
  if (!recorderLifecycle_.isCurrent(sessionID) || recorderLifecycle_.currentBackend() != which) return;
  if (recorderLifecycle_.phase().kind == RecorderModuleLifecycle::Phase::Kind::starting) {
    startupErrors_.push_back(StartupError{which, sessionID, std::move(error)});
    return;
  }
  deliverRecorderError(which, sessionID, error);
}

void ScreenRecorderModule::deliverRecorderError(RecorderBackend which, std::uint64_t sessionID,
                                                const RecorderFailure& error) {
  if (!recorderLifecycle_.isCurrent(sessionID) || recorderLifecycle_.currentBackend() != which) return;
  if (emitRecorderError(error)) return;  // a closed window: the app decides
  stopRecording(sessionID, [](const StopOutcome&) {});
}

bool ScreenRecorderModule::emitRecorderError(const RecorderFailure& error) {
  const auto* own = error.recorderError();
  const bool windowClosed = own != nullptr && own->kind() == RecorderError::Kind::targetClosed;
  const char* code = windowClosed ? protocol::error_code::kTargetClosed : protocol::error_code::kCaptureError;
  emit("error", Json{{"code", code}, {"message", error.description()}});
  return windowClosed;
}

void ScreenRecorderModule::flushStartupErrors(std::uint64_t sessionID) {
  std::vector<StartupError> mine;
  std::vector<StartupError> others;
  for (auto& entry : startupErrors_) (entry.sessionID == sessionID ? mine : others).push_back(std::move(entry));
  startupErrors_ = std::move(others);
  for (const auto& entry : mine) deliverRecorderError(entry.backend, entry.sessionID, entry.error);
}

void ScreenRecorderModule::clearStartupErrors(std::uint64_t sessionID) {
  std::erase_if(startupErrors_, [&](const StartupError& entry) { return entry.sessionID == sessionID; });
}

}  // namespace marvokel::daemon
