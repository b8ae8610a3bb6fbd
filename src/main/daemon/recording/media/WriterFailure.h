#pragma once

#include <string>

namespace marvokel::daemon::media {

// Why a write through the audio queue or the frame finalizer did not happen:
// a capture error of our own, or the writer's own error.
struct WriterFailure {
  enum class Kind { capture, writer };
  Kind kind = Kind::capture;
  std::string message;

  static WriterFailure capture(std::string message) { return {Kind::capture, std::move(message)}; }
  friend bool operator==(const WriterFailure&, const WriterFailure&) = default;
};

}  // namespace marvokel::daemon::media
