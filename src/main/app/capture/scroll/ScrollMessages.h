#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/daemon/DaemonError.h"

// What reaches a scroll-capture session from the outside: the user's and the
// daemon's session events, view updates (coalesced by kind) and the messages
// of its finish and cancel workers.
namespace marvokel::scroll {

// Session events.
struct Done {
  bool operator==(const Done&) const = default;
};
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};
struct ScrollEnded {
  std::string message;
  bool operator==(const ScrollEnded&) const = default;
};
using ScrollCaptureEvent = std::variant<Done, Cancelled, ScrollEnded>;

// View updates; the queue keeps at most one of each kind.
struct FrameUpdate {
  std::string preview;  // Base64 PNG
  bool operator==(const FrameUpdate&) const = default;
};
struct AutoScrollUpdate {
  bool scrolling = false;
  bool operator==(const AutoScrollUpdate&) const = default;
};
struct CursorUpdate {
  bool outside = false;
  bool operator==(const CursorUpdate&) const = default;
};
using ScrollCaptureUpdate = std::variant<FrameUpdate, AutoScrollUpdate, CursorUpdate>;

// Worker messages, in the order a finish sends them.
struct TempPath {
  std::filesystem::path path;
};
struct Submitted {};
struct Result {
  std::optional<daemon::DaemonError> error;  // none: the finish succeeded
};
struct CancelDone {
  std::optional<std::string> error;
};
using ScrollWorkerMessage = std::variant<TempPath, Submitted, Result, CancelDone>;

}  // namespace marvokel::scroll
