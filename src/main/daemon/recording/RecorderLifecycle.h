#pragma once

// The small types that keep the overlapping steps of a recording safe: the
// screen recorder's own start/stop guard, the module's session phases and
// session ids, the stop coordinator that makes every stop of one session
// share one operation, and the inbox of capture-stream failures.

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "daemon/recording/MainTask.h"
#include "daemon/recording/RecordingRecords.h"

namespace marvokel::daemon {

// The screen recorder's guard against overlapping start and stop
// transitions. Main thread only. Pause and resume do not use it.
struct RecorderLifecycleGuard {
  bool isStarting = false;
  bool isStopping = false;

  // From idle only, and not while another transition runs.
  bool beginStart(RecorderState state);
  void finishStart() { isStarting = false; }
  // From recording or paused only, and not while another transition runs.
  bool beginStop(RecorderState state);
  void finishStop() { isStopping = false; }
};

// Which session the module is starting, recording or stopping, on which
// backend; hands out session ids 0, 1, 2, ... in start order (wrapping).
// Main thread only.
class RecorderModuleLifecycle {
 public:
  struct Phase {
    enum class Kind { idle, starting, recording, stopping };
    Kind kind = Kind::idle;
    RecorderBackend backend = RecorderBackend::screen;  // meaningless when idle
    std::uint64_t sessionID = 0;                        // meaningless when idle

    static Phase idle() { return {}; }
    static Phase starting(RecorderBackend b, std::uint64_t id) { return {Kind::starting, b, id}; }
    static Phase recording(RecorderBackend b, std::uint64_t id) { return {Kind::recording, b, id}; }
    static Phase stopping(RecorderBackend b, std::uint64_t id) { return {Kind::stopping, b, id}; }

    friend bool operator==(const Phase& a, const Phase& b) {
      if (a.kind != b.kind) return false;
      return a.kind == Kind::idle || (a.backend == b.backend && a.sessionID == b.sessionID);
    }
  };

  const Phase& phase() const { return phase_; }

  std::optional<std::uint64_t> beginStart(RecorderBackend backend);
  bool finishStart(std::uint64_t sessionID, bool success);
  std::optional<RecorderBackend> beginStop(std::uint64_t sessionID);
  void finishStop(std::uint64_t sessionID);

  std::optional<RecorderBackend> currentBackend() const;
  std::optional<std::uint64_t> currentSessionID() const;
  bool isCurrent(std::uint64_t sessionID) const;

 private:
  Phase phase_;
  std::uint64_t nextSessionID_ = 0;
};

using StopOutcome = std::expected<RecordingResult, RecorderFailure>;
using StopDone = std::function<void(const StopOutcome&)>;
// The actual stop of one session: runs on the main thread and calls its
// argument once, on the main thread, with the outcome.
using StopOperation = std::function<void(StopDone)>;

// The failure a stop of another session gets while one is in flight
// (`RecorderStopCoordinatorError::differentSessionIsStopping`).
inline constexpr std::string_view stopCoordinatorErrorDomain = "RecorderStopCoordinatorError";
inline constexpr std::int64_t differentSessionIsStoppingCode = 0;
bool isDifferentSessionIsStopping(const RecorderFailure& failure);

// Makes every stop of one session share one stop operation, and lets a stop
// wait for a start that is still running. Main thread only.
class RecorderStopCoordinator {
 public:
  // `done` gets the operation's outcome (shared by every concurrent stop of
  // the session), or `differentSessionIsStopping` when another session's
  // stop is in flight. With `startup`, the operation runs only once that
  // start task has ended, whatever its outcome.
  void stop(std::uint64_t sessionID, std::optional<VoidTask> startup, StopOperation operation, StopDone done);

  std::optional<std::uint64_t> sessionID() const { return sessionID_; }
  bool hasTask() const { return task_.has_value(); }

 private:
  std::optional<std::uint64_t> sessionID_;
  std::optional<MainTask<StopOutcome>> task_;
};

// A number the screen recorder gives each capture stream it creates; never reused.
using StreamIdentity = std::uint64_t;

struct StreamFailureRecord {
  RecorderFailure error;
  bool duringStop = false;  // the failure arrived after the stop had begun
};

// Failures reported by the current capture stream. Safe from any thread;
// every call holds the lock for its whole body and takes no other lock.
class StreamFailureInbox {
 public:
  void activate(StreamIdentity stream);
  void markStopping();
  bool isCurrent(StreamIdentity stream) const;
  // False, dropping the error, unless `from` is the current stream.
  bool enqueue(RecorderFailure error, StreamIdentity from);
  // The pending records of the current stream (emptied); nothing for another stream.
  std::vector<StreamFailureRecord> drain(StreamIdentity from);
  // Every pending record (emptied); the stream is forgotten.
  std::vector<StreamFailureRecord> close();

 private:
  mutable std::mutex lock_;
  std::optional<StreamIdentity> streamID_;   // guarded by lock_
  bool stopping_ = false;                    // guarded by lock_
  std::vector<StreamFailureRecord> pending_;  // guarded by lock_
};

}  // namespace marvokel::daemon
