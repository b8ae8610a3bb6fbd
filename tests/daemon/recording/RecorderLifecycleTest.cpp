#include "daemon/recording/RecorderLifecycle.h"

#include <gtest/gtest.h>

#include <thread>

namespace marvokel::daemon {
namespace {

using Phase = RecorderModuleLifecycle::Phase;

TEST(RecorderLifecycleGuardTest, TransitionsOnlyFromTheirStatesAndNeverOverlap) {
  struct Case {
    RecorderState state;
    bool startAllowed;
    bool stopAllowed;
  };
  for (const auto c : {Case{RecorderState::idle, true, false}, Case{RecorderState::recording, false, true},
                       Case{RecorderState::paused, false, true}}) {
    RecorderLifecycleGuard guard;
    EXPECT_EQ(guard.beginStart(c.state), c.startAllowed);
    EXPECT_EQ(guard.isStarting, c.startAllowed);
    RecorderLifecycleGuard other;
    EXPECT_EQ(other.beginStop(c.state), c.stopAllowed);
    EXPECT_EQ(other.isStopping, c.stopAllowed);
  }

  RecorderLifecycleGuard guard;
  ASSERT_TRUE(guard.beginStart(RecorderState::idle));
  EXPECT_FALSE(guard.beginStart(RecorderState::idle));
  EXPECT_FALSE(guard.beginStop(RecorderState::recording));
  guard.finishStart();
  ASSERT_TRUE(guard.beginStop(RecorderState::recording));
  EXPECT_FALSE(guard.beginStop(RecorderState::paused));
  EXPECT_FALSE(guard.beginStart(RecorderState::idle));
  guard.finishStop();
  EXPECT_TRUE(guard.beginStart(RecorderState::idle));
}

TEST(RecorderModuleLifecycleTest, FollowsThePhaseTable) {
  RecorderModuleLifecycle lifecycle;
  EXPECT_EQ(lifecycle.phase(), Phase::idle());
  EXPECT_EQ(lifecycle.currentBackend(), std::nullopt);
  EXPECT_EQ(lifecycle.currentSessionID(), std::nullopt);

  // The first session of a run is 0.
  ASSERT_EQ(lifecycle.beginStart(RecorderBackend::ios), 0u);
  EXPECT_EQ(lifecycle.phase(), Phase::starting(RecorderBackend::ios, 0));
  EXPECT_EQ(lifecycle.beginStart(RecorderBackend::screen), std::nullopt);
  EXPECT_EQ(lifecycle.beginStop(0), std::nullopt);  // not recording yet
  EXPECT_FALSE(lifecycle.finishStart(7, true));     // stale id
  EXPECT_EQ(lifecycle.phase(), Phase::starting(RecorderBackend::ios, 0));
  EXPECT_TRUE(lifecycle.isCurrent(0));
  EXPECT_FALSE(lifecycle.isCurrent(1));

  ASSERT_TRUE(lifecycle.finishStart(0, true));
  EXPECT_EQ(lifecycle.phase(), Phase::recording(RecorderBackend::ios, 0));
  EXPECT_FALSE(lifecycle.finishStart(0, true));
  EXPECT_EQ(lifecycle.beginStop(1), std::nullopt);
  ASSERT_EQ(lifecycle.beginStop(0), RecorderBackend::ios);
  EXPECT_EQ(lifecycle.phase(), Phase::stopping(RecorderBackend::ios, 0));
  EXPECT_EQ(lifecycle.beginStart(RecorderBackend::screen), std::nullopt);  // refused while stopping
  EXPECT_EQ(lifecycle.beginStop(0), std::nullopt);
  lifecycle.finishStop(1);
  EXPECT_EQ(lifecycle.currentSessionID(), 0u);
  lifecycle.finishStop(0);
  EXPECT_EQ(lifecycle.phase(), Phase::idle());

  // A failed start uses up its id and returns to idle.
  ASSERT_EQ(lifecycle.beginStart(RecorderBackend::screen), 1u);
  ASSERT_TRUE(lifecycle.finishStart(1, false));
  EXPECT_EQ(lifecycle.phase(), Phase::idle());
  EXPECT_FALSE(lifecycle.isCurrent(1));
  EXPECT_EQ(lifecycle.beginStart(RecorderBackend::screen), 2u);
  EXPECT_EQ(lifecycle.currentBackend(), RecorderBackend::screen);
}

TEST(RecorderModuleLifecycleTest, PhasesCompareByCaseBackendAndId) {
  EXPECT_EQ(Phase::starting(RecorderBackend::screen, 3), Phase::starting(RecorderBackend::screen, 3));
  EXPECT_NE(Phase::starting(RecorderBackend::screen, 3), Phase::starting(RecorderBackend::ios, 3));
  EXPECT_NE(Phase::starting(RecorderBackend::screen, 3), Phase::recording(RecorderBackend::screen, 3));
  EXPECT_NE(Phase::stopping(RecorderBackend::screen, 3), Phase::stopping(RecorderBackend::screen, 4));
}

RecordingResult resultNamed(const std::string& path) {
  RecordingResult result;
  result.outputPath = path;
  result.duration = 1.5;
  return result;
}

// A stop operation the test finishes by hand.
struct PendingOperation {
  int runs = 0;
  StopDone finish;
  StopOperation operation() {
    return [this](StopDone done) {
      ++runs;
      finish = std::move(done);
    };
  }
};

TEST(RecorderStopCoordinatorTest, ConcurrentStopsOfOneSessionShareOneOperation) {
  RecorderStopCoordinator coordinator;
  PendingOperation op;
  std::vector<StopOutcome> outcomes;
  const auto collect = [&](const StopOutcome& outcome) { outcomes.push_back(outcome); };

  coordinator.stop(3, std::nullopt, op.operation(), collect);
  coordinator.stop(3, std::nullopt, op.operation(), collect);
  EXPECT_EQ(op.runs, 1);
  EXPECT_EQ(coordinator.sessionID(), 3u);

  // Another session's stop fails and leaves the one in flight alone.
  std::optional<StopOutcome> other;
  coordinator.stop(4, std::nullopt, op.operation(), [&](const StopOutcome& outcome) { other = outcome; });
  ASSERT_TRUE(other.has_value());
  ASSERT_FALSE(other->has_value());
  EXPECT_TRUE(isDifferentSessionIsStopping(other->error()));
  EXPECT_EQ(op.runs, 1);
  EXPECT_TRUE(outcomes.empty());

  op.finish(resultNamed("/a.mov"));
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0], StopOutcome(resultNamed("/a.mov")));
  EXPECT_EQ(outcomes[1], outcomes[0]);
  EXPECT_EQ(coordinator.sessionID(), std::nullopt);
  EXPECT_FALSE(coordinator.hasTask());
}

TEST(RecorderStopCoordinatorTest, AFailureReachesEveryWaiterAndALaterStopRunsAgain) {
  RecorderStopCoordinator coordinator;
  PendingOperation op;
  std::vector<StopOutcome> outcomes;
  const auto collect = [&](const StopOutcome& outcome) { outcomes.push_back(outcome); };
  coordinator.stop(5, std::nullopt, op.operation(), collect);
  coordinator.stop(5, std::nullopt, op.operation(), collect);
  op.finish(std::unexpected(RecorderFailure(RecorderError::capture("Asset writer error: x"))));
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& outcome : outcomes) {
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().description(), "Asset writer error: x");
  }
  coordinator.stop(5, std::nullopt, op.operation(), collect);
  EXPECT_EQ(op.runs, 2);
}

TEST(RecorderStopCoordinatorTest, AStopWaitsForTheStartTaskWhateverItsOutcome) {
  RecorderStopCoordinator coordinator;
  PendingOperation op;
  VoidTask startup;
  std::optional<StopOutcome> outcome;
  coordinator.stop(0, startup, op.operation(), [&](const StopOutcome& o) { outcome = o; });
  EXPECT_EQ(op.runs, 0);
  // A stop of the same session that arrives meanwhile joins it.
  std::optional<StopOutcome> joined;
  coordinator.stop(0, startup, op.operation(), [&](const StopOutcome& o) { joined = o; });
  startup.complete({});
  EXPECT_EQ(op.runs, 1);
  op.finish(resultNamed("/b.mov"));
  ASSERT_TRUE(outcome && joined);
  EXPECT_EQ(*outcome, *joined);
}

TEST(RecorderStopCoordinatorTest, AnOperationThatEndsAtOnceStillClearsTheCoordinator) {
  RecorderStopCoordinator coordinator;
  std::optional<StopOutcome> outcome;
  coordinator.stop(9, std::nullopt, [](StopDone done) { done(resultNamed("/c.mov")); },
                   [&](const StopOutcome& o) { outcome = o; });
  ASSERT_TRUE(outcome && outcome->has_value());
  EXPECT_FALSE(coordinator.hasTask());
  EXPECT_EQ(coordinator.sessionID(), std::nullopt);
}

TEST(StreamFailureInboxTest, AcceptsOnlyTheCurrentStream) {
  StreamFailureInbox inbox;
  EXPECT_FALSE(inbox.enqueue(RecorderError::capture("early"), 1));
  inbox.activate(1);
  EXPECT_TRUE(inbox.enqueue(RecorderError::capture("first"), 1));
  inbox.activate(2);  // a new stream forgets the old one's records
  EXPECT_FALSE(inbox.isCurrent(1));
  EXPECT_FALSE(inbox.enqueue(RecorderError::capture("stale"), 1));
  EXPECT_TRUE(inbox.drain(2).empty());

  EXPECT_TRUE(inbox.enqueue(RecorderError::capture("running"), 2));
  EXPECT_TRUE(inbox.drain(1).empty());  // a foreign drain keeps the current records
  inbox.markStopping();
  EXPECT_TRUE(inbox.enqueue(RecorderError::targetClosed(), 2));
  const auto records = inbox.drain(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].error.description(), "running");
  EXPECT_FALSE(records[0].duringStop);
  EXPECT_TRUE(records[1].duringStop);
  EXPECT_TRUE(inbox.drain(2).empty());

  EXPECT_TRUE(inbox.enqueue(RecorderError::capture("last"), 2));
  const auto closed = inbox.close();
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].error.description(), "last");
  for (StreamIdentity id : {1u, 2u, 3u}) EXPECT_FALSE(inbox.isCurrent(id));
  inbox.activate(3);
  EXPECT_TRUE(inbox.enqueue(RecorderError::capture("after"), 3));
  EXPECT_FALSE(inbox.drain(3).front().duringStop);  // activate clears the stopping mark
}

TEST(StreamFailureInboxTest, RecordsFromManyThreadsAreAllKept) {
  StreamFailureInbox inbox;
  inbox.activate(8);
  constexpr int perThread = 500;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&inbox] {
        for (int i = 0; i < perThread; ++i) inbox.enqueue(RecorderError::capture("x"), 8);
      });
    }
  }
  EXPECT_EQ(inbox.close().size(), 4u * perThread);
}

}  // namespace
}  // namespace marvokel::daemon
