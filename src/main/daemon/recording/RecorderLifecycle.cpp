#include "daemon/recording/RecorderLifecycle.h"

#include <utility>

namespace marvokel::daemon {

bool RecorderLifecycleGuard::beginStart(RecorderState state) {
  if (state != RecorderState::idle || isStarting || isStopping) return false;
  isStarting = true;
  return true;
}

bool RecorderLifecycleGuard::beginStop(RecorderState state) {
  if ((state != RecorderState::recording && state != RecorderState::paused) || isStarting || isStopping) return false;
  isStopping = true;
  return true;
}

std::optional<std::uint64_t> RecorderModuleLifecycle::beginStart(RecorderBackend backend) {
  if (phase_.kind != Phase::Kind::idle) return std::nullopt;
  const std::uint64_t id = nextSessionID_;
  ++nextSessionID_;  // unsigned: wraps to 0 after the largest value
  phase_ = Phase::starting(backend, id);
  return id;
}

bool RecorderModuleLifecycle::finishStart(std::uint64_t sessionID, bool success) {
  if (phase_.kind != Phase::Kind::starting || phase_.sessionID != sessionID) return false;
  phase_ = success ? Phase::recording(phase_.backend, sessionID) : Phase::idle();
  return true;
}

std::optional<RecorderBackend> RecorderModuleLifecycle::beginStop(std::uint64_t sessionID) {
  if (phase_.kind != Phase::Kind::recording || phase_.sessionID != sessionID) return std::nullopt;
  phase_ = Phase::stopping(phase_.backend, sessionID);
  return phase_.backend;
}

void RecorderModuleLifecycle::finishStop(std::uint64_t sessionID) {
  if (phase_.kind == Phase::Kind::stopping && phase_.sessionID == sessionID) phase_ = Phase::idle();
}

std::optional<RecorderBackend> RecorderModuleLifecycle::currentBackend() const {
  if (phase_.kind == Phase::Kind::idle) return std::nullopt;
  return phase_.backend;
}

std::optional<std::uint64_t> RecorderModuleLifecycle::currentSessionID() const {
  if (phase_.kind == Phase::Kind::idle) return std::nullopt;
  return phase_.sessionID;
}

bool RecorderModuleLifecycle::isCurrent(std::uint64_t sessionID) const {
  return phase_.kind != Phase::Kind::idle && phase_.sessionID == sessionID;
}

bool isDifferentSessionIsStopping(const RecorderFailure& failure) {
  const PlatformFailure* platform = failure.platformFailure();
  return platform != nullptr && platform->domain == stopCoordinatorErrorDomain &&
         platform->code == differentSessionIsStoppingCode;
}

void RecorderStopCoordinator::stop(std::uint64_t sessionID, std::optional<VoidTask> startup, StopOperation operation,
                                   StopDone done) {
  if (task_) {
    if (sessionID_ != sessionID) {
      done(std::unexpected(RecorderFailure(PlatformFailure{std::string(stopCoordinatorErrorDomain),
                                                           differentSessionIsStoppingCode,
                                                           "A different recording session is stopping"})));
      return;
    }
    task_->onDone(std::move(done));
    return;
  }

  MainTask<StopOutcome> task;
  // Recorded before anything can run, so a stop that arrives while this one
  // waits joins it, and a synchronous ending still finds and clears it.
  sessionID_ = sessionID;
  task_ = task;
  task.onDone(std::move(done));

  auto run = [this, sessionID, task, operation = std::move(operation)] {
    operation([this, sessionID, task](const StopOutcome& outcome) {
      if (sessionID_ == sessionID && task_ == task) {
        sessionID_.reset();
        task_.reset();
      }
      task.complete(outcome);
    });
  };
  if (startup) {
    startup->onDone([run = std::move(run)](const std::monostate&) { run(); });
  } else {
    run();
  }
}

void StreamFailureInbox::activate(StreamIdentity stream) {
  std::lock_guard guard(lock_);
  streamID_ = stream;
  stopping_ = false;
  pending_.clear();
}

void StreamFailureInbox::markStopping() {
  std::lock_guard guard(lock_);
  stopping_ = true;
}

bool StreamFailureInbox::isCurrent(StreamIdentity stream) const {
  std::lock_guard guard(lock_);
  return streamID_ == stream;
}

bool StreamFailureInbox::enqueue(RecorderFailure error, StreamIdentity from) {
  std::lock_guard guard(lock_);
  if (streamID_ != from) return false;
  pending_.push_back(StreamFailureRecord{std::move(error), stopping_});
  return true;
}

std::vector<StreamFailureRecord> StreamFailureInbox::drain(StreamIdentity from) {
  std::lock_guard guard(lock_);
  if (streamID_ != from) return {};
  return std::exchange(pending_, {});
}

std::vector<StreamFailureRecord> StreamFailureInbox::close() {
  std::lock_guard guard(lock_);
  streamID_.reset();
  stopping_ = false;
  return std::exchange(pending_, {});
}

}  // namespace marvokel::daemon
