#include "daemon/recording/RecordingRecords.h"
#include "common/protocol/ErrorCodes.h"

namespace marvokel::daemon {

std::optional<RecordingRect> RecordingConfig::captureRect() const {
  if (!isAreaRecording()) return std::nullopt;
  return RecordingRect{static_cast<double>(*x), static_cast<double>(*y), static_cast<double>(*width),
                       static_cast<double>(*height)};
}

bool RecordingConfig::isAreaRecording() const {
  return x.has_value() && y.has_value() && width.has_value() && height.has_value();
}

std::string_view rawValue(RecorderState state) {
  switch (state) {
    case RecorderState::idle: return "idle";
    case RecorderState::recording: return "recording";
    case RecorderState::paused: return "paused";
  }
  return "idle";
}

std::optional<RecorderState> recorderStateFromRaw(std::string_view raw) {
  for (const auto state : {RecorderState::idle, RecorderState::recording, RecorderState::paused}) {
    if (rawValue(state) == raw) return state;
  }
  return std::nullopt;
}

std::string_view RecorderError::code() const {
  switch (kind_) {
    case Kind::invalidState: return protocol::error_code::kInvalidState;
    case Kind::configuration: return protocol::error_code::kConfigurationError;
    case Kind::capture: return protocol::error_code::kCaptureError;
    case Kind::notRecording: return protocol::error_code::kNotRecording;
    case Kind::alreadyRecording: return protocol::error_code::kAlreadyRecording;
    case Kind::targetClosed: return protocol::error_code::kTargetClosed;
  }
  return protocol::error_code::kCaptureError;
}

std::optional<std::string> RecorderError::errorDescription() const {
  switch (kind_) {
    case Kind::invalidState:
    case Kind::configuration:
    case Kind::capture: return message_;
    case Kind::notRecording: return "Not currently recording";
    case Kind::alreadyRecording: return "Already recording";
    case Kind::targetClosed: return "The recorded window was closed";
  }
  return message_;
}

RecorderFailure RecorderError::streamFailure(const RecorderFailure& failure, bool capturingWindow) {
  if (!capturingWindow) return failure;
  const PlatformFailure* platform = failure.platformFailure();
  if (platform != nullptr && platform->domain == screenStreamErrorDomain &&
      platform->code == screenStreamTargetGoneCode) {
    return RecorderError::targetClosed();
  }
  return failure;
}

std::string RecorderFailure::description() const {
  if (const auto* error = recorderError()) return error->description();
  return std::get<PlatformFailure>(value_).description;
}

}  // namespace marvokel::daemon
