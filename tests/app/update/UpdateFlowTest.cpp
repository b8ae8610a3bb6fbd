#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include <QCoreApplication>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsWriter.h"
#include "app/state/AppContext.h"
#include "app/update/UpdateFlow.h"
#include "app/util/JobPool.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingNativeShell.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::update {
namespace {

using K = UpdateStatus::Kind;
using namespace std::chrono_literals;

struct FlowFixture {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", tree.root().string()};
  state::AppContext context;
  test::RecordingNativeShell* shell = nullptr;

  FlowFixture() {
    test::qt_app();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
    context.app_state = state::AppState{nullptr, std::make_shared<config::SettingsHandle>(std::move(*loaded))};
    context.theme.init_provider();
    auto native = std::make_unique<test::RecordingNativeShell>();
    shell = native.get();
    context.native_shell = std::move(native);
  }
};

TEST(UpdateFlow, ACheckPassesTheGateOnceAndStoresItsResult) {
  FlowFixture f;
  std::atomic<int> runs = 0;
  bool done = false;
  ASSERT_TRUE(check_for_updates(f.context, [&] {
    ++runs;
    return UpdateStatus::of(K::UpToDate);
  }, [&] { done = true; }));
  EXPECT_EQ(status(f.context).kind, K::Checking);
  EXPECT_FALSE(check_for_updates(f.context, [&] { return UpdateStatus::of(K::Failed); }));  // one at a time
  ASSERT_TRUE(test::run_until([&] { return done; }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(status(f.context).kind, K::UpToDate);
}

TEST(UpdateFlow, RestingStatusesThatRefuseChecksStayUntouched) {
  for (K kind : {K::Downloading, K::Ready, K::Unavailable}) {
    FlowFixture f;
    UpdateStatus held = UpdateStatus::of(kind);
    held.version = "1.0.8";
    f.context.update_state->set_status(held);
    EXPECT_FALSE(check_for_updates(f.context, [] { return UpdateStatus::of(K::UpToDate); }));
    EXPECT_EQ(status(f.context), held);
  }
}

TEST(UpdateFlow, TheTrayFollowsResultsButKeepsItsLastStepOnFailure) {
  FlowFixture f;
  UpdateStatus ready = UpdateStatus::of(K::Ready);
  ready.version = "1.0.8";
  apply_check_result(f.context, ready);  // not Available: no download starts
  ASSERT_EQ(f.shell->snapshots.size(), 1u);
  EXPECT_EQ(f.shell->snapshots.back().update_version, "1.0.8");
  apply_check_result(f.context, UpdateStatus::failed("no network"));
  EXPECT_EQ(f.shell->snapshots.size(), 1u);  // a failure leaves the tray as it was
  EXPECT_EQ(f.context.update_state->tray_summary()->version, "1.0.8");
  apply_check_result(f.context, UpdateStatus::of(K::UpToDate));
  EXPECT_EQ(f.shell->snapshots.size(), 2u);
  EXPECT_EQ(f.shell->snapshots.back().update_version, std::nullopt);
}

TEST(UpdateFlow, PeriodicChecksRepeatAfterEachCheckEnds) {
  FlowFixture f;
  // Shared with the checks: the next one may still be running on the pool
  // when this test's frame is gone.
  auto runs = std::make_shared<std::atomic<int>>(0);
  start_periodic_checks(f.context, 0ms, 1ms, [runs] {
    ++*runs;
    return UpdateStatus::of(K::UpToDate);
  });
  EXPECT_TRUE(test::run_until([&] { return *runs >= 3; }));
}

TEST(UpdateFlow, ACheckEndingAfterItsContextIsGoneAppliesNothing) {
  std::promise<void> release;
  std::promise<void> started;
  bool applied = false;
  {
    FlowFixture f;
    ASSERT_TRUE(check_for_updates(
        f.context,
        [&started, gate = release.get_future().share()] {
          started.set_value();
          gate.wait();
          return UpdateStatus::of(K::UpToDate);
        },
        [&] { applied = true; }));
    started.get_future().wait();
  }
  release.set_value();
  // The check has ended and whatever it posted is handled.
  util::job_pool()->waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(applied);
}

TEST(UpdateFlow, PeriodicChecksAreWantedForInstalledOrDevelopmentBuilds) {
  EXPECT_TRUE(periodic_checks_wanted(std::filesystem::path("/opt/Marvokel.app/bin/marvokel-app"), nullptr));
  EXPECT_FALSE(periodic_checks_wanted(std::filesystem::path("/src/build/bin/marvokel-app"), nullptr));
  EXPECT_FALSE(periodic_checks_wanted(std::filesystem::path("/src/build/bin/marvokel-app"), " \t "));
  EXPECT_TRUE(periodic_checks_wanted(std::filesystem::path("/src/build/bin/marvokel-app"), "anything"));
  EXPECT_FALSE(periodic_checks_wanted(std::nullopt, ""));
}

}  // namespace
}  // namespace marvokel::update
