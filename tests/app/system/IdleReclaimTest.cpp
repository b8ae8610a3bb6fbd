// The idle memory reclaim with a shortened delay: when closing windows leads
// to it, what keeps it from running, and what it does.
#include "app/system/memory/IdleReclaim.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/main/WindowClosed.h"
#include "app/state/ActivityFlags.h"
#include "app/state/AppContext.h"
#include "app/state/RecordingPhase.h"
#include "app/windows/registry/WindowRegistry.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::memory {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

constexpr auto kDelay = 100ms;

struct ReclaimFixture {
  state::AppContext context;
  Calls calls;

  ReclaimFixture() {
    test::qt_app();
    context.app_state.emplace();
    auto& state = context.idle_reclaim;
    state.delay = kDelay;
    state.hooks.release_free_memory = [this] {
      trim_malloc_heap();
      calls.push_back("trim");
    };
    // As the launch subscribes it.
    context.window_closed = main::watch_window_closes([this](QWidget*) { schedule_idle_reclaim(context); });
  }

  int trims() const { return static_cast<int>(std::ranges::count(calls, std::string("trim"))); }

  // Turns the event loop for a few delays, so a reclaim due meanwhile runs.
  static void let_delays_pass() { test::run_until([] { return false; }, 4 * kDelay); }
};

TEST(IdleReclaim, ClosingTheLastWindowReclaimsOnceAfterTheDelay) {
  ReclaimFixture f;
  // The app's own allocator call is what runs by default.
  EXPECT_EQ(*IdleReclaimState{}.hooks.release_free_memory.target<void (*)()>(), &trim_malloc_heap);

  QWidget window;
  window.show();
  QWidget editor;
  editor.show();
  EXPECT_FALSE(reclaim_eligible(f.context));
  // One window stays open (the anchor's place): closing the other is enough.
  editor.close();
  ASSERT_TRUE(test::run_until([&] { return f.trims() == 1; }));
  ReclaimFixture::let_delays_pass();
  EXPECT_EQ(f.trims(), 1);
}

TEST(IdleReclaim, AWindowOpenedInsideTheDelayCancelsIt) {
  ReclaimFixture f;
  schedule_idle_reclaim(f.context);
  QWidget window;
  window.show();
  QWidget second;
  second.show();
  ReclaimFixture::let_delays_pass();
  EXPECT_EQ(f.trims(), 0);

  // Its close schedules anew, and that one runs.
  second.close();
  ASSERT_TRUE(test::run_until([&] { return f.trims() == 1; }));
}

TEST(IdleReclaim, OnlyTheNewestScheduleActs) {
  ReclaimFixture f;
  schedule_idle_reclaim(f.context);
  const auto first = f.context.idle_reclaim.generation;
  schedule_idle_reclaim(f.context);
  reclaim_task(f.context, first);
  EXPECT_EQ(f.trims(), 0);
  ASSERT_TRUE(test::run_until([&] { return f.trims() == 1; }));
  ReclaimFixture::let_delays_pass();
  EXPECT_EQ(f.trims(), 1);
}

TEST(IdleReclaim, AnOpenTrayMenuBlocksItUntilItCloses) {
  ReclaimFixture f;
  QWidget tray_menu;
  tray_menu.show();
  registry::register_window(registry::WindowKind::TrayMenu, &tray_menu);
  EXPECT_FALSE(reclaim_eligible(f.context));
  schedule_idle_reclaim(f.context);
  ReclaimFixture::let_delays_pass();
  EXPECT_EQ(f.trims(), 0);

  tray_menu.close();
  ASSERT_TRUE(test::run_until([&] { return f.trims() == 1; }));
  registry::remove_window(registry::WindowKind::TrayMenu);
}

TEST(IdleReclaim, RunningFlowsAndQuittingMakeTheAppBusy) {
  ReclaimFixture f;
  auto unused_client = daemon::DaemonClient::create("/nonexistent/marvokel-daemon");
  bool& overlay_session = f.context.overlay_session.active;
  QWidget other_window;

  struct Case {
    const char* what;
    std::function<void()> begin;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"recording", [] { state::recording_phase() = 2; }, [] { state::recording_phase() = 0; }},
      {"recording phase 5 is no recording", nullptr, nullptr},
      {"overlay session", [&] { overlay_session = true; }, [&] { overlay_session = false; }},
      {"timer capture", [] { capture::timer_capture_running() = true; },
       [] { capture::timer_capture_running() = false; }},
      {"scroll capture", [] { capture::scroll_capture_running() = true; },
       [] { capture::scroll_capture_running() = false; }},
      {"microphone test", [] { settings_window::mic_test_running() = true; },
       [] { settings_window::mic_test_running() = false; }},
      {"devices camera preview", [] { settings_window::camera_preview_shown() = true; },
       [] { settings_window::camera_preview_shown() = false; }},
      {"two open windows", [&] { other_window.show(); }, [&] { other_window.hide(); }},
  };
  QWidget anchor;
  anchor.show();
  for (const auto& c : cases) {
    EXPECT_TRUE(reclaim_eligible(f.context)) << "before " << c.what;
    if (!c.begin) {
      state::recording_phase() = 5;
      EXPECT_TRUE(reclaim_eligible(f.context)) << c.what;
      state::recording_phase() = 0;
      continue;
    }
    c.begin();
    EXPECT_FALSE(reclaim_eligible(f.context)) << c.what;
    c.end();
  }
  EXPECT_TRUE(reclaim_eligible(f.context));

  // Quitting ends it for good.
  intents::release_desktop_icons(*f.context.desktop_icons, *unused_client, intents::RestoreMode::Shutdown);
  EXPECT_FALSE(reclaim_eligible(f.context));
}

TEST(IdleReclaim, CachesAreEmptiedAndPrewarmedOverlaysRecreatedWhileBusy) {
  ReclaimFixture f;
  auto& session = f.context.overlay_session;
  // A prewarmed overlay that is on screen does not count as an open window.
  QWidget anchor;
  anchor.show();
  QPointer<QWidget> old_overlay = new QWidget;
  old_overlay->show();
  // The usual case: prewarmed and hidden.
  QPointer<QWidget> hidden_overlay = new QWidget;
  session.prewarmed_windows = {old_overlay, hidden_overlay};
  EXPECT_TRUE(reclaim_eligible(f.context));

  std::uint64_t generation_at_reopen = 0;
  QWidget fresh_overlay;  // stays hidden until used
  auto& hooks = f.context.idle_reclaim.hooks;
  hooks.clear_preview_caches = [&] { f.calls.push_back("caches"); };
  hooks.open_prewarmed_overlay = [&] {
    f.calls.push_back(std::string(f.context.idle_reclaim.busy ? "busy" : "idle") +
                      (old_overlay && old_overlay->isVisible() ? " old overlay open" : " old overlay closed"));
    generation_at_reopen = f.context.idle_reclaim.generation;
    session.prewarmed_windows.push_back(&fresh_overlay);
  };
  // What the closed overlays held is freed before free memory is given back.
  hooks.release_free_memory = [&] {
    f.calls.push_back(old_overlay.isNull() && hidden_overlay.isNull() ? "overlays freed" : "overlays alive");
    f.calls.push_back("trim");
  };

  schedule_idle_reclaim(f.context);
  const auto scheduled = f.context.idle_reclaim.generation;
  ASSERT_TRUE(test::run_until([&] { return f.trims() == 1; }));
  EXPECT_EQ(f.calls, (Calls{"caches", "busy old overlay closed", "overlays freed", "trim"}));
  // Closing the old overlay while busy scheduled nothing.
  EXPECT_EQ(generation_at_reopen, scheduled);
  EXPECT_FALSE(f.context.idle_reclaim.busy);
  ASSERT_EQ(session.prewarmed_windows.size(), 1u);
  EXPECT_EQ(session.prewarmed_windows.front(), &fresh_overlay);
  ReclaimFixture::let_delays_pass();
  EXPECT_EQ(f.trims(), 1);
}

TEST(IdleReclaim, NothingHappensBeforeTheApplicationStateExists) {
  ReclaimFixture f;
  f.context.app_state.reset();
  schedule_idle_reclaim(f.context);
  EXPECT_EQ(f.context.idle_reclaim.generation, 0u);
  ReclaimFixture::let_delays_pass();
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace marvokel::memory
