#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/recording/RecorderPhase.h"

// Where the recording panel stands, each stage with what only it holds, so
// that a countdown, a prepared start and a recording cannot be under way at
// once. The daemon's side of a recording (starting, running, paused,
// stopping) is the app-wide Phase.
namespace marvokel::recording {

// Nothing under way: the bar offers Start.
struct ReadyStage {};

struct CountdownStage {
  std::chrono::steady_clock::time_point deadline;
  std::uint32_t seconds_shown = 0;
};

// The preview's capture protection is asked for and the bundle folder on its
// way; the start request is not sent yet.
struct StartPendingStage {};

// A recording begun from the panel, from its start request until it is
// handed over or given up.
struct RecordingSession {
  std::filesystem::path bundle_path;
  bool camera_at_start = false;
  // Set when the daemon confirmed the start.
  std::optional<std::chrono::steady_clock::time_point> started_at;
  std::optional<std::chrono::steady_clock::time_point> paused_at;
  std::chrono::nanoseconds paused_total{0};
  bool pause_pending = false;
  // While the start reply is out: "TARGET_CLOSED" came, a stop was asked
  // for (with its discard choice), the first other error.
  bool target_closed_while_starting = false;
  std::optional<bool> discard_after_start;
  std::optional<std::string> start_error;
  // While a stop is out: "TARGET_CLOSED" came; what a failed stop puts back.
  bool target_closed_while_stopping = false;
  std::optional<Phase> phase_before_stop;
};

// Each step answers whether it was taken; from any other stage it is
// refused and nothing changes.
class PanelStage {
 public:
  bool ready() const { return std::holds_alternative<ReadyStage>(stage_); }
  bool counting_down() const { return std::holds_alternative<CountdownStage>(stage_); }
  bool start_pending() const { return std::holds_alternative<StartPendingStage>(stage_); }
  bool recording() const { return std::holds_alternative<RecordingSession>(stage_); }

  CountdownStage* countdown() { return std::get_if<CountdownStage>(&stage_); }
  const CountdownStage* countdown() const { return std::get_if<CountdownStage>(&stage_); }
  RecordingSession* session() { return std::get_if<RecordingSession>(&stage_); }
  const RecordingSession* session() const { return std::get_if<RecordingSession>(&stage_); }

  // Ready -> countdown.
  bool begin_countdown(std::chrono::steady_clock::time_point deadline, std::uint32_t seconds) {
    if (!ready()) return false;
    stage_ = CountdownStage{deadline, seconds};
    return true;
  }
  // Countdown -> ready.
  bool end_countdown() { return leave<CountdownStage>(); }
  // Ready -> start pending.
  bool begin_start_pending() {
    if (!ready()) return false;
    stage_ = StartPendingStage{};
    return true;
  }
  // Start pending -> ready.
  bool take_start_pending() { return leave<StartPendingStage>(); }
  // Ready -> recording.
  RecordingSession* begin_session(RecordingSession session) {
    if (!ready()) return nullptr;
    return &stage_.emplace<RecordingSession>(std::move(session));
  }
  // Recording -> ready; the session that ended.
  std::optional<RecordingSession> close_session() {
    auto* session = std::get_if<RecordingSession>(&stage_);
    if (!session) return std::nullopt;
    std::optional<RecordingSession> closed(std::move(*session));
    stage_ = ReadyStage{};
    return closed;
  }

 private:
  template <typename Stage>
  bool leave() {
    if (!std::holds_alternative<Stage>(stage_)) return false;
    stage_ = ReadyStage{};
    return true;
  }

  std::variant<ReadyStage, CountdownStage, StartPendingStage, RecordingSession> stage_;
};

}  // namespace marvokel::recording
