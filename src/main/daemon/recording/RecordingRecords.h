#pragma once

// The value types every part of recording shares: what "start" asks for, what
// a stop hands back, the recorder's visible state, its failures and which
// recorder serves a session.
//
// Error style: fallible recorder calls return values, never throw. A call
// with a result returns `std::expected<T, RecorderFailure>`, one without
// returns `std::optional<RecorderFailure>` (none = success). A
// `RecorderFailure` is either one of the recorder's own `RecorderError` cases
// or a failure of a layer below (stream, writer, device) that carries only
// its description; the module answers the first with its own code and the
// second with the method's fallback code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daemon/recording/RectD.h"

namespace marvokel::daemon {

// A rectangle in points, global coordinates with y downwards.
using RecordingRect = RectD;

struct RecordingConfig {
  std::optional<std::int64_t> x;
  std::optional<std::int64_t> y;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::uint32_t> displayID;
  std::optional<std::uint32_t> windowID;
  std::vector<std::int64_t> excludedWindowIDs;
  bool includeAudio = true;
  bool micEnabled = false;
  std::optional<std::string> micDeviceId;
  std::optional<std::string> micDeviceName;
  bool cameraEnabled = false;
  std::optional<std::string> cameraDeviceId;
  std::optional<std::string> cameraDeviceName;
  bool keyboardEnabled = false;
  std::int64_t frameRate = 60;
  std::string outputPath;
  std::optional<std::string> iosDeviceId;
  std::optional<std::string> iosDeviceName;

  // The area as floating point when all four of x, y, width, height are present.
  std::optional<RecordingRect> captureRect() const;
  bool isAreaRecording() const;
  // An empty id counts: only the name alone does not select the iOS device.
  bool isIOSDeviceRecording() const { return iosDeviceId.has_value(); }

  friend bool operator==(const RecordingConfig&, const RecordingConfig&) = default;
};

struct RecordingResult {
  std::string outputPath;
  std::optional<std::string> cursorPath;
  std::optional<std::string> cameraPath;
  bool cameraTrackMissing = false;
  std::optional<std::string> keysPath;
  std::optional<std::string> systemAudioPath;
  std::optional<std::string> micAudioPath;
  double duration = 0;  // seconds, paused time excluded

  friend bool operator==(const RecordingResult&, const RecordingResult&) = default;
};

enum class RecorderState { idle = 0, recording = 1, paused = 2 };

std::string_view rawValue(RecorderState state);
// Exactly "idle", "recording" or "paused"; anything else gives none.
std::optional<RecorderState> recorderStateFromRaw(std::string_view raw);

enum class RecorderBackend { screen, ios };

class RecorderFailure;

class RecorderError {
 public:
  enum class Kind { invalidState, configuration, capture, notRecording, alreadyRecording, targetClosed };

  static RecorderError invalidState(std::string message) { return {Kind::invalidState, std::move(message)}; }
  static RecorderError configuration(std::string message) { return {Kind::configuration, std::move(message)}; }
  static RecorderError capture(std::string message) { return {Kind::capture, std::move(message)}; }
  static RecorderError notRecording() { return {Kind::notRecording, {}}; }
  static RecorderError alreadyRecording() { return {Kind::alreadyRecording, {}}; }
  static RecorderError targetClosed() { return {Kind::targetClosed, {}}; }

  Kind kind() const { return kind_; }
  // The wire code, e.g. "INVALID_STATE".
  std::string_view code() const;
  // Always present for these cases; optional as the platform's error protocol has it.
  std::optional<std::string> errorDescription() const;
  std::string description() const { return *errorDescription(); }

  // What the stream-failure handling reports for a failure of the capture
  // stream: a vanished target of a window recording becomes `targetClosed`;
  // every other failure, and every failure of a display or area recording,
  // passes unchanged.
  static RecorderFailure streamFailure(const RecorderFailure& failure, bool capturingWindow);

  friend bool operator==(const RecorderError&, const RecorderError&) = default;

 private:
  RecorderError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;  // only for the three cases that carry one
};

// Domain and code of a capture-stream failure whose target (the recorded
// window) went away; the screen stream reports it that way.
inline constexpr std::string_view screenStreamErrorDomain = "screen-stream";
inline constexpr std::int64_t screenStreamTargetGoneCode = -3815;

// A failure of something beneath the recorder, as that layer describes it.
struct PlatformFailure {
  std::string domain;
  std::int64_t code = 0;
  std::string description;
  friend bool operator==(const PlatformFailure&, const PlatformFailure&) = default;
};

// Any failure a recorder reports: its own error or a platform failure.
class RecorderFailure {
 public:
  RecorderFailure(RecorderError error) : value_(std::move(error)) {}        // NOLINT: converts like an error
  RecorderFailure(PlatformFailure failure) : value_(std::move(failure)) {}  // NOLINT

  const RecorderError* recorderError() const { return std::get_if<RecorderError>(&value_); }
  const PlatformFailure* platformFailure() const { return std::get_if<PlatformFailure>(&value_); }
  std::string description() const;

  friend bool operator==(const RecorderFailure&, const RecorderFailure&) = default;

 private:
  std::variant<RecorderError, PlatformFailure> value_;
};

}  // namespace marvokel::daemon
