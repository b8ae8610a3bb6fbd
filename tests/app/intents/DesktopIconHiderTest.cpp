// The desktop-icon hider against the counting fake daemon: which
// desktop-helper requests the holds of toggles and captures lead to, retries
// after failures, and the end of hiding at quit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/intents/DesktopIconHider.h"
#include "app/intents/Intents.h"
#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "app/intents/RecordingActions.h"
#include "support/FakeDaemon.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"
#include "support/RecordingNativeShell.h"

namespace marvokel::intents {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Refuses the accessibility trust, as a desktop that asks for it would.
class UntrustedPermissions final : public state::Permissions {
 public:
  bool accessibility_trusted() const override { return false; }
  void prompt_for_accessibility() override {}
  bool screen_capture_allowed() const override { return true; }
};

struct HiderFixture {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  test::FakeDaemon fake;
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  test::RecordingActions recorder{context};
  std::shared_ptr<DesktopIconHider> hider = context.desktop_icons;
  std::shared_ptr<daemon::DaemonClient> client;

  // `script` after the ready line; by default every request succeeds.
  explicit HiderFixture(const std::string& script = "serve") : fake("ready\n" + script + "\n") {
    test::qt_app();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    settings->store()->update([](config::SettingsConfig& s) { s.screenshot.hide_desktop_icons = true; });
    client = app::create_daemon_client(settings, hider, test::FakeDaemon::program());
    EXPECT_TRUE(client->ensure_started());
    context.app_state = state::AppState{client, settings};
  }
  ~HiderFixture() {
    hider->wait_for_pending_jobs();
    client->shutdown();
  }

  Lines requests() const { return fake.receivedMethods(); }

  DesktopIconsHidden capture_hold(const state::Permissions& permissions = state::DesktopPermissions()) {
    return set_desktop_icons_hidden(hider, client, *settings->store(), permissions);
  }

  void toggle() {
    run_intent(context, IntentCode::ToggleDesktopIcons, std::nullopt);
    hider->wait_for_pending_jobs();
  }
};

const std::string kHide = "desktop-helper hide";
const std::string kShow = "desktop-helper show";

TEST(DesktopIconHider, CaptureHoldsAreCountedAndTheLastOneEndingShowsTheIcons) {
  HiderFixture f;
  auto first = f.capture_hold();
  auto second = f.capture_hold();
  ASSERT_TRUE(first && *first) << (first ? "" : first.error());
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(f.requests(), (Lines{kHide}));
  EXPECT_EQ(f.hider->holds(HoldReason::Capture), 2u);

  // A copy of a hold is the same hold.
  auto copy = *first;
  first->reset();
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.hider->holds(HoldReason::Capture), 2u);
  copy.reset();
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.requests(), (Lines{kHide}));
  EXPECT_TRUE(f.hider->hidden());

  second->reset();
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow}));
  EXPECT_FALSE(f.hider->hidden());
  EXPECT_FALSE(capture::desktop_icons_restore_pending(*f.hider));
}

TEST(DesktopIconHider, IconsTheUserHidStayHiddenThroughACaptureUntilToggledBack) {
  HiderFixture f;
  auto tray = std::make_unique<test::RecordingNativeShell>();
  const auto* updates = &tray->snapshots;
  f.context.native_shell = std::move(tray);
  f.toggle();
  EXPECT_EQ(f.requests(), (Lines{kHide}));
  // The tray's row reads "Show Desktop Icons" from now on.
  ASSERT_TRUE(test::run_until([&] { return !updates->empty(); }));
  ASSERT_EQ(updates->size(), 1u);
  EXPECT_TRUE(updates->front().desktop_icons_hidden);
  auto hold = f.capture_hold();
  ASSERT_TRUE(hold && *hold);
  hold->reset();
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.requests(), (Lines{kHide}));
  EXPECT_TRUE(f.hider->hidden());

  f.toggle();
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow}));
  EXPECT_FALSE(f.hider->hidden());
  ASSERT_TRUE(test::run_until([&] { return updates->size() == 2; }));
  EXPECT_FALSE(updates->back().desktop_icons_hidden);
}

TEST(DesktopIconHider, TogglesRunOneAfterAnother) {
  HiderFixture f;
  // Each toggle waits for the one before, so the second sees the first's
  // result and shows what the first hid.
  for (int i = 0; i < 4; ++i) run_intent(f.context, IntentCode::ToggleDesktopIcons, std::nullopt);
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow, kHide, kShow}));
}

TEST(DesktopIconHider, AToggleWaitsForTheCaptureReleasesBeforeIt) {
  HiderFixture f;
  // A release still under way holds the toggle back.
  auto earlier = f.hider->register_job();
  run_intent(f.context, IntentCode::ToggleDesktopIcons, std::nullopt);
  test::run_until([] { return false; }, 200ms);
  EXPECT_TRUE(f.requests().empty());
  earlier->finish();
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.requests(), (Lines{kHide}));

  // The user's icons shown again; then a capture ends and the user toggles
  // at once: the toggle sees the capture's icons shown and hides them.
  f.toggle();
  auto hold = f.capture_hold();
  ASSERT_TRUE(hold && *hold);
  hold->reset();
  run_intent(f.context, IntentCode::ToggleDesktopIcons, std::nullopt);
  f.hider->wait_for_pending_jobs();
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow, kHide, kShow, kHide}));
  EXPECT_TRUE(f.hider->hidden());
  EXPECT_EQ(f.hider->holds(HoldReason::UserToggle), 1u);
}

TEST(DesktopIconHider, AFailedShowIsRetriedByTheNextShow) {
  test::AllowLoggedErrors expected_errors;
  // hide succeeds, the first show fails, everything after succeeds.
  HiderFixture f("read\nreply 1\nread\nfail 2 COVER_FAILED cover stuck\nserve");
  test::StderrCapture capture;
  f.toggle();
  f.toggle();
  EXPECT_EQ(capture.text(), "[desktop-icons] show failed: cover stuck\n");
  EXPECT_TRUE(capture::desktop_icons_restore_pending(*f.hider));

  // No holder changed, yet the show is sent again.
  EXPECT_TRUE(restore_desktop_icons_if_unheld(*f.hider, *f.client));
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow, kShow}));
  EXPECT_FALSE(capture::desktop_icons_restore_pending(*f.hider));
  // Nothing left to undo: no request.
  EXPECT_TRUE(restore_desktop_icons_if_unheld(*f.hider, *f.client));
  EXPECT_EQ(f.requests().size(), 3u);
}

TEST(DesktopIconHider, ACaptureThatCannotHideTheIconsGivesItsHoldBackAndSaysWhy) {
  test::AllowLoggedErrors expected_errors;
  struct Case {
    std::string script;
    std::string error;
    Lines requests;
  };
  const Case cases[] = {
      // The hide fails, the show that gives the hold back succeeds.
      {"read\nfail 1 COVER_FAILED no cover\nserve", kCouldNotHideDesktopIcons, {kHide, kShow}},
      // Both fail.
      {"read\nfail 1 COVER_FAILED no cover\nread\nfail 2 COVER_FAILED still no cover\nserve",
       kCouldNotRestoreDesktopIcons,
       {kHide, kShow}},
  };
  for (const auto& c : cases) {
    HiderFixture f(c.script);
    test::StderrCapture capture;
    auto hold = f.capture_hold();
    ASSERT_FALSE(hold);
    EXPECT_EQ(hold.error(), c.error);
    EXPECT_EQ(f.requests(), c.requests);
    EXPECT_EQ(f.hider->holds(HoldReason::Capture), 0u);
    EXPECT_NE(capture.text().find("[desktop-icons] hide failed: no cover\n"), std::string::npos) << capture.text();
  }
}

TEST(DesktopIconHider, NoHoldWhenHidingIsNotWantedAndMissingTrustTurnsTheSettingOff) {
  HiderFixture f;
  auto& store = *f.settings->store();
  const auto changes = store.changes();
  auto untrusted = f.capture_hold(UntrustedPermissions());
  ASSERT_TRUE(untrusted);
  EXPECT_EQ(*untrusted, nullptr);
  EXPECT_FALSE(store.snapshot().screenshot.hide_desktop_icons);
  EXPECT_EQ(store.changes(), changes + 1);

  // Now the setting is off: still no hold, nothing changes.
  auto off = f.capture_hold();
  ASSERT_TRUE(off);
  EXPECT_EQ(*off, nullptr);
  EXPECT_EQ(store.changes(), changes + 1);
  EXPECT_TRUE(f.requests().empty());
}

TEST(DesktopIconHider, QuitShowsTheIconsBeforeTheDaemonStopsAndNothingHidesThemAfter) {
  HiderFixture f;
  f.toggle();
  auto hold = f.capture_hold();
  ASSERT_TRUE(hold && *hold);

  quit(f.context);
  ASSERT_TRUE(test::run_until([&] { return f.recorder.calls == Lines{"end overlay session", "terminate"}; }));
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow, "system quit"}));
  EXPECT_TRUE(capture::desktop_icons_release_disabled(*f.hider));

  // A capture after quit began: no request, and the capture's failure text.
  auto late = f.capture_hold();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), kCouldNotHideDesktopIcons);
  // The earlier capture's hold ends quietly; a toggle does nothing.
  hold->reset();
  f.toggle();
  EXPECT_EQ(f.requests(), (Lines{kHide, kShow, "system quit"}));
  EXPECT_FALSE(restore_desktop_icons_if_unheld(*f.hider, *f.client));
}

}  // namespace
}  // namespace marvokel::intents
