// The follow-up tasks of the capture mode flows and the session's owed
// generation: what each shows, releases, reruns or gives back.
#include <gtest/gtest.h>

#include <QFuture>
#include <QTimer>

#include "app/capture/CaptureFixture.h"
#include "app/capture/FlowTasks.h"
#include "app/capture/FreezeJob.h"
#include "app/capture/SessionState.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"

namespace marvokel::capture {
namespace {

using test_support::CaptureFixture;
using test_support::Toast;
using Lines = std::vector<std::string>;
using marvokel::test::run_until;

// A finished freeze job with this result.
QFuture<FreezeJobResult> finished_job(FreezeJobResult result) { return QtFuture::makeReadyFuture(std::move(result)); }

struct FollowUpProbe {
  int taken = 0;
  std::vector<std::uint64_t> revealed;
  std::optional<std::uint64_t> held;  // what the taken session held

  FreezeFollowUp follow_up(CaptureFixture& f, FreezeJobResult result, std::uint64_t g, bool opener_succeeded) {
    FreezeFollowUp out;
    out.job = finished_job(std::move(result));
    out.title = "Capture Failed";
    out.session = session_number(f.context);
    out.generation = g;
    out.opener_succeeded = opener_succeeded;
    out.take_overlay_session = [this, &f] {
      ++taken;
      advance_session_number(f.context);
      return held;
    };
    out.reveal_generation_windows = [this](std::uint64_t generation) { revealed.push_back(generation); };
    return out;
  }
};

TEST(FreezeFollowUp, ARevealedOverlayOwnsItsGenerationAndAFailedFreezeIsOnlyLogged) {
  test::AllowLoggedErrors expected_errors;
  CaptureFixture f("ready\nserve\n");
  const auto g = f.generations()->issue();
  record_generation(f.context, g);
  FollowUpProbe probe;
  marvokel::test::StderrCapture log;
  spawn_freeze_follow_up(f.context, probe.follow_up(f, {"Screen freezing is unavailable", true, std::nullopt}, g, true));
  ASSERT_TRUE(run_until([&] { return !probe.revealed.empty(); }));
  EXPECT_EQ(probe.revealed, std::vector<std::uint64_t>{g});
  EXPECT_EQ(probe.taken, 0);
  EXPECT_EQ(f.context.overlay_session.release_owed, std::nullopt);
  EXPECT_NE(log.text().find("[freeze] Screen freezing is unavailable"), std::string::npos) << log.text();
  EXPECT_EQ(f.recorded->toast_list(), std::vector<Toast>{});
}

TEST(FreezeFollowUp, WhatCannotGoOnEndsTheSessionWithTheFlowsTitle) {
  struct Case {
    const char* name;
    FreezeJobResult result;
    std::optional<std::uint64_t> held;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"still frozen", {"Could not release the frozen screen", false, std::nullopt}, std::nullopt,
       "Could not release the frozen screen"},
      {"icons not hidden", {"Could not hide desktop icons", true, "Could not hide desktop icons"}, 9,
       "Could not hide desktop icons"},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\nserve\n");
    const auto g = f.generations()->issue();
    QWidget editor;
    ASSERT_TRUE(f.coordinator().set_pending_editor_capture({&editor, {}}));
    FollowUpProbe probe;
    probe.held = c.held;
    spawn_freeze_follow_up(f.context, probe.follow_up(f, c.result, g, true));
    ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); })) << c.name;
    EXPECT_EQ(f.recorded->toast_list(), (std::vector<Toast>{{"Capture Failed", c.message}})) << c.name;
    EXPECT_EQ(probe.taken, 1) << c.name;
    EXPECT_TRUE(probe.revealed.empty()) << c.name;
    EXPECT_EQ(f.context.overlay_session.release_owed, c.held.value_or(g)) << c.name;
    EXPECT_EQ(f.coordinator().pending_selection(), kNoPendingSelection) << c.name;
  }
}

TEST(FreezeFollowUp, ANewerSessionDropsTheMessageSilently) {
  CaptureFixture f("ready\nserve\n");
  const auto g = f.generations()->issue();
  FollowUpProbe probe;
  auto follow_up = probe.follow_up(f, {"Could not release the frozen screen", false, std::nullopt}, g, true);
  advance_session_number(f.context);
  bool later = false;
  spawn_freeze_follow_up(f.context, std::move(follow_up));
  QTimer::singleShot(0, f.context.continuations.get(), [&] { later = true; });
  ASSERT_TRUE(run_until([&] { return later; }));
  EXPECT_EQ(probe.taken, 0);
  EXPECT_EQ(f.recorded->toast_list(), std::vector<Toast>{});
}

TEST(ReleaseTask, OpensTheOverlayOnceThePreviousGenerationIsReleased) {
  for (const bool opens : {true, false}) {
    CaptureFixture f("ready\nserve\n");
    ASSERT_TRUE(f.client->ensure_started());
    auto generations = f.generations();
    const auto g = generations->issue();
    generations->finish_freeze(g, false);
    record_generation(f.context, g);
    auto hold = std::make_shared<intents::DesktopIconHold>(f.context.desktop_icons, f.client);
    std::weak_ptr<intents::DesktopIconHold> watch = hold;
    store_icon_hold(f.context, std::move(hold));
    int opened = 0;
    spawn_release_task(f.context, ReleaseTask{session_number(f.context), g, "Capture Failed",
                                              icon_hold_of_session(f.context), [&] {
                                                ++opened;
                                                return opens;
                                              }});
    ASSERT_TRUE(run_until([&] { return opened == 1; })) << opens;
    EXPECT_EQ(f.methods(), Lines{"freeze-screen release"});
    EXPECT_EQ(f.context.overlay_session.release_owed, std::nullopt);
    // An overlay that did not open gives the icons back.
    EXPECT_EQ(watch.expired() || !f.context.overlay_session.icon_hold, !opens) << opens;
    EXPECT_EQ(f.recorded->toast_list(), std::vector<Toast>{});
  }
}

TEST(ReleaseTask, AFailedReleaseIsShownAndNothingOpens) {
  test::AllowLoggedErrors expected_errors;
  CaptureFixture f("ready\nread\nfail 1 CAPTURE_FAILED stuck\nhang\n");
  ASSERT_TRUE(f.client->ensure_started());
  auto generations = f.generations();
  const auto g = generations->issue();
  generations->finish_freeze(g, false);
  record_generation(f.context, g);
  int opened = 0;
  spawn_release_task(f.context, ReleaseTask{session_number(f.context), g, "Recording failed", {}, [&] {
                                              ++opened;
                                              return true;
                                            }});
  ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); }));
  EXPECT_EQ(f.recorded->toast_list(), (std::vector<Toast>{{"Recording failed", "Could not release the frozen screen"}}));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(f.context.overlay_session.release_owed, g);
}

TEST(SessionGenerations, TheLargerOwedGenerationWinsAndAFailedRetryIsShown) {
  test::AllowLoggedErrors expected_errors;
  CaptureFixture f("ready\nread\nfail 1 CAPTURE_FAILED stuck\nhang\n");
  record_generation(f.context, 4);
  record_generation(f.context, 2);
  record_generation(f.context, 0);
  EXPECT_EQ(f.context.overlay_session.release_owed, 4u);
  // Another session's forget does nothing; only exactly the owed one is forgotten.
  forget_owed_generation(f.context, 4, session_number(f.context) + 1);
  forget_owed_generation(f.context, 3, session_number(f.context));
  EXPECT_EQ(f.context.overlay_session.release_owed, 4u);

  ASSERT_TRUE(f.client->ensure_started());
  auto generations = f.generations();
  for (int i = 0; i < 4; ++i) generations->finish_freeze(generations->issue(), false);
  // The capture job could not release generation 4: the retry fails too.
  settle_capture_generation(f.context, 4, false);
  ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); }));
  EXPECT_EQ(f.recorded->toast_list(), (std::vector<Toast>{{"Screen still frozen", kScreenStillFrozenText}}));
  EXPECT_EQ(f.context.overlay_session.release_owed, 4u);
  // A job that released it clears it.
  settle_capture_generation(f.context, 4, true);
  EXPECT_EQ(f.context.overlay_session.release_owed, std::nullopt);
}

TEST(IconTasks, TheWaitTaskRerunsTheFlowOnlyAfterTheJobsInFlightEnded) {
  CaptureFixture f("ready\nserve\n");
  IconJob job = register_icon_job(*f.context.desktop_icons);
  int reruns = 0;
  spawn_wait_task(f.context, session_number(f.context), [&] { ++reruns; });
  bool turned = false;
  QTimer::singleShot(50, f.context.continuations.get(), [&] { turned = true; });
  ASSERT_TRUE(run_until([&] { return turned; }));
  EXPECT_EQ(reruns, 0);
  job.reset();
  EXPECT_TRUE(run_until([&] { return reruns == 1; }));
}

TEST(IconTasks, TheRestoreTaskShowsTheIconsThenRerunsOrReportsIt) {
  test::AllowLoggedErrors expected_errors;
  for (const bool shows : {true, false}) {
    // Hidden, then a show that failed: a restore is owed. The third request
    // is the restore task's show.
    const std::string third = shows ? "reply 3 {}" : "fail 3 CAPTURE_FAILED still no";
    CaptureFixture f("ready\nread\nreply 1 {}\nread\nfail 2 CAPTURE_FAILED no\nread\n" + third + "\nhang\n");
    ASSERT_TRUE(f.client->ensure_started());
    auto& hider = *f.context.desktop_icons;
    ASSERT_TRUE(intents::hide_desktop_icons(hider, *f.client, intents::HoldReason::UserToggle));
    ASSERT_FALSE(intents::release_desktop_icons(hider, *f.client, intents::RestoreMode::UserToggle));
    ASSERT_TRUE(capture::desktop_icons_restore_pending(hider));

    int reruns = 0;
    spawn_restore_task(f.context, session_number(f.context), "Capture Failed", register_icon_job(hider),
                       [&] { ++reruns; });
    ASSERT_TRUE(run_until([&] { return reruns == 1 || !f.recorded->toast_list().empty(); })) << shows;
    if (shows) {
      EXPECT_EQ(reruns, 1);
      EXPECT_FALSE(capture::desktop_icons_restore_pending(hider));
    } else {
      EXPECT_EQ(reruns, 0);
      EXPECT_EQ(f.recorded->toast_list(), (std::vector<Toast>{{"Capture Failed", "Could not restore desktop icons"}}));
    }
    EXPECT_EQ(f.methods(), (Lines{"desktop-helper hide", "desktop-helper show", "desktop-helper show"}));
    EXPECT_TRUE(run_until([&] { return hider.pending_jobs().empty(); }));
  }
}

TEST(IconTasks, HidingBesideAFlowStoresTheHoldOrReportsWhyNot) {
  test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    std::string script;
    bool freezing;
    bool flow_started;
    std::vector<Toast> toasts;
    IconHiddenMessage signal;
  };
  const std::vector<Case> cases = {
      {"hidden, flow starts", "serve", false, true, {}, std::nullopt},
      {"hidden while freezing", "serve", true, false, {}, std::nullopt},
      {"not hidden", "read\nfail 1 CAPTURE_FAILED no\nread\nreply 2 {}\nhang", false, false,
       {{"Capture Failed", "Could not hide desktop icons"}}, std::nullopt},
      {"not hidden while freezing", "read\nfail 1 CAPTURE_FAILED no\nread\nreply 2 {}\nhang", true, false, {},
       "Could not hide desktop icons"},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\n" + c.script + "\n");
    f.configure([](config::SettingsConfig& s) { s.screenshot.hide_desktop_icons = true; });
    ASSERT_TRUE(f.client->ensure_started());
    int started = 0;
    HideIconsTask task;
    task.start_flow = [&] { ++started; };
    task.flow_started = c.freezing;
    task.icon_job = register_icon_job(*f.context.desktop_icons);
    task.title = "Capture Failed";
    task.session = session_number(f.context);
    IconHiddenReceiver receiver;
    if (c.freezing) {
      auto [sender, signal] = make_icon_hidden_signal();
      task.icons_hidden = std::move(sender);
      receiver = signal;
    }
    spawn_hide_icons_task(f.context, std::move(task));
    ASSERT_TRUE(run_until([&] { return f.context.desktop_icons->pending_jobs().empty(); })) << c.name;
    EXPECT_EQ(started, c.flow_started ? 1 : 0) << c.name;
    EXPECT_EQ(f.recorded->toast_list(), c.toasts) << c.name;
    const bool hidden = c.script == "serve";
    EXPECT_EQ(f.context.overlay_session.icon_hold != nullptr, hidden) << c.name;
    if (receiver) {
      auto message = receiver->recv();
      ASSERT_TRUE(message) << c.name;
      EXPECT_EQ(*message, c.signal) << c.name;
    }
    f.context.overlay_session.icon_hold.reset();
  }
}

}  // namespace
}  // namespace marvokel::capture
