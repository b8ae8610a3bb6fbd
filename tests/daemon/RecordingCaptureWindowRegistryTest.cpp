#include "daemon/recording/RecordingCaptureWindowRegistry.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "daemon/capture/CaptureWindowRegistryLink.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::daemon {
namespace {

using Failure = RecordingCaptureWindowRegistry::Failure;
using Ids = std::vector<std::uint32_t>;

// A running recording's filter: keeps each push until the test finishes it.
struct FakeUpdater {
  struct Push {
    Ids ids;
    RecordingCaptureWindowRegistry::FailableContinuation finish;
  };
  std::vector<Push> pushes;

  RecordingCaptureWindowRegistry::FilterUpdater updater() {
    return [this](Ids ids, RecordingCaptureWindowRegistry::FailableContinuation finish) {
      pushes.push_back({std::move(ids), std::move(finish)});
    };
  }
};

// The outcome of one asynchronous call.
struct Outcome {
  bool done = false;
  Failure failure;
  RecordingCaptureWindowRegistry::FailableContinuation sink() {
    return [this](Failure f) {
      done = true;
      failure = std::move(f);
    };
  }
  RecordingCaptureWindowRegistry::Continuation plainSink() {
    return [this] { done = true; };
  }
};

class RegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::qt_app(); }

  // Lets every queued continuation run; a few turns of the loop are enough here.
  static void settle() {
    int turns = 0;
    test::run_until([&] { return ++turns > 5; });
  }

  Ids marked;
  RecordingCaptureWindowRegistry registry{RecordingCaptureWindowRegistry::Marker{
      [this](std::uint32_t id) { marked.push_back(id); },
      [this](std::uint32_t id) { std::erase(marked, id); }}};
  int a = 0, b = 0, c = 0;  // window identities
};

TEST_F(RegistryTest, RegistrationTracksIdsRevisionAndTheCaptureMark) {
  EXPECT_EQ(registry.registerWindow(&a, 42), 42u);
  EXPECT_EQ(registry.revision(), 1u);
  // The same window again: its stored id, nothing changes, even with another number.
  EXPECT_EQ(registry.registerWindow(&a, 77), 42u);
  EXPECT_EQ(registry.revision(), 1u);

  // Two windows with one number: the id stays until both are gone.
  EXPECT_EQ(registry.registerWindow(&b, 42), 42u);
  EXPECT_EQ(registry.revision(), 1u);
  registry.unregisterWindow(&a);
  EXPECT_EQ(registry.currentWindowIDs(), Ids{42});
  EXPECT_EQ(marked, Ids{42});
  registry.unregisterWindow(&b);
  EXPECT_EQ(registry.currentWindowIDs(), Ids{});
  EXPECT_EQ(registry.revision(), 2u);
  EXPECT_TRUE(marked.empty());

  // 0 is an id; a negative or too large number is none.
  EXPECT_EQ(registry.registerWindow(&a, 0), 0u);
  EXPECT_EQ(registry.registerWindow(&b, -1), std::nullopt);
  EXPECT_EQ(registry.registerWindow(&c, 4294967296), std::nullopt);
  EXPECT_EQ(registry.currentWindowIDs(), Ids{0});
  registry.unregisterWindow(&c);  // never registered: ignored
  EXPECT_EQ(registry.currentWindowIDs(), Ids{0});

  registry.registerWindowID(9);
  registry.registerWindowID(3);
  EXPECT_EQ(registry.currentWindowIDs(), (Ids{0, 3, 9}));
  registry.unregisterWindowID(3);
  EXPECT_EQ(registry.currentWindowIDs(), (Ids{0, 9}));
}

TEST_F(RegistryTest, ExclusionListsDropOutOfRangeIdsAndNameMissingOnes) {
  EXPECT_EQ(recordingExclusionWindowIDs({7, 3, -1, 4294967296}, {3, 5}, std::nullopt), (Ids{3, 5, 7}));
  EXPECT_EQ(recordingExclusionWindowIDs({7}, {3, 5}, 11u), Ids{});

  const auto ok = resolvedRecordingExclusionWindowIDs({7}, {3}, std::nullopt, {3, 7, 8});
  EXPECT_EQ(ok.ids, (Ids{3, 7}));
  EXPECT_FALSE(ok.error);
  const auto missing = resolvedRecordingExclusionWindowIDs({7, 9}, {3}, std::nullopt, {7});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->description(), "The screen capture could not resolve recording window IDs: 3, 9");
  EXPECT_EQ(RecordingCaptureFilterError::unavailableDisplay(5).description(),
            "The screen capture could not resolve recording display ID: 5");
  EXPECT_EQ(RecordingCaptureFilterError::unavailableWindowNumber().description(),
            "The window system did not assign a window ID to a recording overlay");
}

TEST_F(RegistryTest, GenerationTellsWhichPresentationIsCurrent) {
  WindowPresentationGeneration generation;
  const auto first = generation.begin();
  EXPECT_TRUE(generation.isCurrent(first));
  const auto second = generation.begin();
  EXPECT_FALSE(generation.isCurrent(first));
  generation.cancel();
  EXPECT_FALSE(generation.isCurrent(second));
}

TEST_F(RegistryTest, WithoutARecordingTheFilterIsAppliedAtOnce) {
  registry.registerWindow(&a, 5);
  Outcome update, presentation;
  registry.updateFilterIfNeeded(update.sink());
  registry.waitForWindowPresentation(presentation.sink());
  EXPECT_FALSE(update.done) << "continuations run from the loop, not inside the call";
  ASSERT_TRUE(test::run_until([&] { return update.done && presentation.done; }));
  EXPECT_FALSE(update.failure);
  EXPECT_FALSE(presentation.failure);
}

TEST_F(RegistryTest, InitialListEqualToTheSetLeavesNothingToRefresh) {
  registry.registerWindow(&a, 5);
  registry.registerWindow(&b, 2);
  FakeUpdater fake;
  registry.setFilterUpdater(Ids{2, 5}, fake.updater());
  Outcome update;
  registry.updateFilterIfNeeded(update.sink());
  ASSERT_TRUE(test::run_until([&] { return update.done; }));
  EXPECT_TRUE(fake.pushes.empty());

  // Another order is not the same list: a refresh is needed.
  registry.setFilterUpdater(Ids{5, 2}, fake.updater());
  Outcome again;
  registry.updateFilterIfNeeded(again.sink());
  ASSERT_TRUE(test::run_until([&] { return fake.pushes.size() == 1; }));
  EXPECT_EQ(fake.pushes[0].ids, (Ids{2, 5}));
}

TEST_F(RegistryTest, ARegistrationDuringARefreshLeadsToASecondRefreshWithTheNewId) {
  FakeUpdater fake;
  registry.setFilterUpdater(std::nullopt, fake.updater());
  registry.registerWindow(&a, 5);
  Outcome first, joined;
  registry.updateFilterIfNeeded(first.sink());
  registry.waitForWindowPresentation(joined.sink());
  ASSERT_TRUE(test::run_until([&] { return fake.pushes.size() == 1; }));
  settle();
  EXPECT_EQ(fake.pushes.size(), 1u) << "callers join the refresh in flight";
  EXPECT_EQ(fake.pushes[0].ids, Ids{5});

  registry.registerWindow(&b, 8);
  fake.pushes[0].finish(std::nullopt);
  ASSERT_TRUE(test::run_until([&] { return fake.pushes.size() == 2; }));
  EXPECT_EQ(fake.pushes[1].ids, (Ids{5, 8}));
  EXPECT_FALSE(first.done);
  EXPECT_FALSE(joined.done);

  fake.pushes[1].finish(std::nullopt);
  ASSERT_TRUE(test::run_until([&] { return first.done && joined.done; }));
  EXPECT_FALSE(first.failure);
  EXPECT_FALSE(joined.failure);
  EXPECT_EQ(registry.appliedRevision(), registry.revision());
}

TEST_F(RegistryTest, AFailedRefreshReachesEveryWaiterAndIsTriedAgainLater) {
  FakeUpdater fake;
  registry.setFilterUpdater(std::nullopt, fake.updater());
  registry.registerWindow(&a, 5);
  Outcome one, two;
  registry.updateFilterIfNeeded(one.sink());
  registry.waitForWindowPresentation(two.sink());
  ASSERT_TRUE(test::run_until([&] { return fake.pushes.size() == 1; }));
  fake.pushes[0].finish(RecordingCaptureFilterError::unavailableWindows({5}).description());
  ASSERT_TRUE(test::run_until([&] { return one.done && two.done; }));
  EXPECT_EQ(one.failure, "The screen capture could not resolve recording window IDs: 5");
  EXPECT_EQ(two.failure, one.failure);
  EXPECT_NE(registry.appliedRevision(), registry.revision());

  Outcome retry;
  registry.updateFilterIfNeeded(retry.sink());
  ASSERT_TRUE(test::run_until([&] { return fake.pushes.size() == 2; }));
  fake.pushes[1].finish(std::nullopt);
  ASSERT_TRUE(test::run_until([&] { return retry.done; }));
  EXPECT_FALSE(retry.failure);
}

TEST_F(RegistryTest, RemovingTheUpdaterReleasesWaitersOfTheRefreshInFlight) {
  FakeUpdater fake;
  registry.setFilterUpdater(std::nullopt, fake.updater());
  registry.registerWindow(&a, 5);
  Outcome waiting;
  registry.updateFilterIfNeeded(waiting.sink());
  ASSERT_TRUE(test::run_until([&] { return fake.pushes.size() == 1; }));
  registry.setFilterUpdater();  // the recording stopped
  ASSERT_TRUE(test::run_until([&] { return waiting.done; }));
  EXPECT_FALSE(waiting.failure);
  // The old refresh ending late changes nothing.
  fake.pushes[0].finish("late failure");
  settle();
  EXPECT_FALSE(registry.refreshInFlight());
  EXPECT_EQ(registry.appliedRevision(), std::nullopt);
}

TEST_F(RegistryTest, PresentationWaitsForCaptureStartAndForRunningScreenshots) {
  registry.beginCaptureStart();
  const auto taken = registry.beginScreenshot();
  registry.registerWindow(&a, 5);
  EXPECT_TRUE(taken.empty()) << "a screenshot sees the set of its start";
  Outcome presentation, startWait, shots;
  registry.waitForWindowPresentation(presentation.sink());
  registry.waitForCaptureStartIfNeeded(startWait.plainSink());
  registry.waitForScreenshots(shots.plainSink());
  settle();
  EXPECT_FALSE(presentation.done);
  EXPECT_FALSE(startWait.done);
  EXPECT_FALSE(shots.done);

  registry.finishCaptureStart();
  ASSERT_TRUE(test::run_until([&] { return startWait.done; }));
  settle();
  EXPECT_FALSE(presentation.done) << "the screenshot still runs";
  EXPECT_FALSE(shots.done);

  const auto second = registry.beginScreenshot();
  EXPECT_EQ(second, (std::set<std::uint32_t>{5}));
  registry.finishScreenshot();
  settle();
  EXPECT_FALSE(shots.done) << "one screenshot is still running";
  registry.finishScreenshot();
  ASSERT_TRUE(test::run_until([&] { return presentation.done && shots.done; }));
  EXPECT_FALSE(presentation.failure);
  EXPECT_EQ(registry.activeScreenshots(), 0);
}

// A tooltip retired with no screenshot running is removed a turn later; a
// screenshot begun in that turn already listed it, so it must stay until then.
TEST_F(RegistryTest, AScreenshotBegunBeforeTheWaitersTurnHoldsItBack) {
  Outcome shots;
  registry.waitForScreenshots(shots.plainSink());
  registry.beginScreenshot();
  settle();
  EXPECT_FALSE(shots.done) << "ran while a screenshot was taking its windows out";
  registry.finishScreenshot();
  ASSERT_TRUE(test::run_until([&] { return shots.done; }));
}

TEST_F(RegistryTest, WidgetsRegisterWithTheirNativeWindow) {
  QWidget plain;
  EXPECT_EQ(registry.registerWindow(plain), std::nullopt) << "no native window yet";
  const auto id = static_cast<std::uint32_t>(plain.winId());
  EXPECT_EQ(registry.registerWindow(plain), id);
  EXPECT_EQ(marked, Ids{id});
  registry.unregisterWindow(plain);
  EXPECT_TRUE(registry.currentWindowIDs().empty());
}

}  // namespace
}  // namespace marvokel::daemon

namespace marvokel::daemon {
namespace {

// The screenshot and freeze modules see the process-wide registry: what the
// overlays and the tooltip register is left out of captures, and screenshots
// in progress are counted where the recording engine waits for them.
TEST(CaptureWindowRegistryLink, CaptureModulesUseTheSharedRegistry) {
  test::qt_app();
  auto& shared = RecordingCaptureWindowRegistry::shared();
  ScreenshotWindowRegistry& link = captureWindowRegistry();
  const std::uint32_t id = 0x3FFFFF01;  // no such window: marking it is a no-op
  shared.registerWindowID(id);
  EXPECT_TRUE(link.windowIds().contains(id));

  const int before = shared.activeScreenshots();
  EXPECT_TRUE(link.beginScreenshot().contains(id));
  EXPECT_EQ(shared.activeScreenshots(), before + 1);
  link.finishScreenshot();
  EXPECT_EQ(shared.activeScreenshots(), before);

  shared.unregisterWindowID(id);
  EXPECT_FALSE(link.windowIds().contains(id));
}

}  // namespace
}  // namespace marvokel::daemon
