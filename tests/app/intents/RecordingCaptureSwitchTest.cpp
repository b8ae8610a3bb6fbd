// The recording capture switch against the fake daemon: what it closes, when
// the capture that asked for it runs, Escape during a switch, and failures.
#include <gtest/gtest.h>

#include <QPromise>
#include <QWidget>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/intents/RecordingActions.h"
#include "app/intents/RecordingCaptureSwitch.h"
#include "app/intents/RecordingControlFailure.h"
#include "app/main/ShellEvents.h"
#include "app/state/AppContext.h"
#include "app/windows/registry/WindowRegistry.h"
#include "support/FakeDBusServices.h"
#include "support/FakeDaemon.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"

namespace marvokel::intents {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

struct SwitchFixture {
  test::FakeDaemon fake;
  state::AppContext context;
  test::RecordingActions recorder{context};
  std::shared_ptr<daemon::DaemonClient> client;

  explicit SwitchFixture(const std::string& script = "serve") : fake("ready\n" + script + "\n") {
    test::qt_app();
    client = daemon::DaemonClient::create(test::FakeDaemon::program());
    EXPECT_TRUE(client->ensure_started());
    context.app_state = state::AppState{client, nullptr};
  }
  ~SwitchFixture() { client->shutdown(); }

  Lines requests() const { return fake.receivedMethods(); }

  bool done() const { return !context.recording_switch.busy; }
};

QFuture<SwitchJobOutcome> finished_job(SwitchJobOutcome outcome) {
  QPromise<SwitchJobOutcome> promise;
  promise.start();
  promise.addResult(std::move(outcome));
  promise.finish();
  return promise.future();
}

TEST(RecordingCaptureSwitch, NothingToCloseMeansNoSwitch) {
  SwitchFixture f;
  EXPECT_FALSE(begin_recording_switch(IntentCode::CaptureArea, f.context));
  EXPECT_FALSE(f.context.recording_switch.busy);

  // An outline of a daemon that is gone is only forgotten.
  f.context.overlay_session.recording_outline_shown = true;
  f.client->shutdown();
  EXPECT_FALSE(begin_recording_switch(IntentCode::CaptureArea, f.context));
  EXPECT_FALSE(f.context.overlay_session.recording_outline_shown);
  EXPECT_TRUE(f.recorder.calls.empty());
  EXPECT_EQ(f.requests(), (Lines{"system quit"}));
}

TEST(RecordingCaptureSwitch, TheOutlineClosesAfterTheSessionsWorkThenTheCaptureRuns) {
  SwitchFixture f;
  auto& session = f.context.overlay_session;
  session.recording_outline_shown = true;
  QPromise<void> session_work;
  session_work.start();
  session.pending_job = session_work.future();

  ASSERT_TRUE(begin_recording_switch(IntentCode::CaptureArea, f.context));
  EXPECT_TRUE(f.context.recording_switch.busy);
  // While busy a second capture does not start another switch.
  EXPECT_TRUE(begin_recording_switch(IntentCode::CaptureScreen, f.context));
  EXPECT_EQ(f.context.recording_switch.target, IntentCode::CaptureArea);

  // The outline is not touched while the session still works on it.
  test::run_until([] { return false; }, 200ms);
  EXPECT_TRUE(f.requests().empty());
  session_work.finish();

  ASSERT_TRUE(test::run_until([&] { return f.done(); }));
  EXPECT_EQ(f.requests(), (Lines{"recording-overlay hide"}));
  EXPECT_FALSE(session.recording_outline_shown);
  EXPECT_EQ(f.recorder.calls, (Lines{"escape on", "escape off", "intent capture-area"}));
  EXPECT_EQ(f.context.recording_switch.target, std::nullopt);
}

TEST(RecordingCaptureSwitch, EscapeDuringASwitchDropsItsCapture) {
  SwitchFixture f;
  QPromise<SwitchJobOutcome> camera;
  camera.start();
  f.context.recording_switch.camera_preview_job = camera.future();
  ASSERT_TRUE(begin_recording_switch(IntentCode::CaptureWindow, f.context));

  main::handle_app_event(f.context, PreRecordingEscape{});
  EXPECT_EQ(f.context.recording_switch.target, std::nullopt);
  camera.addResult(SwitchJobOutcome{});
  camera.finish();
  ASSERT_TRUE(test::run_until([&] { return f.done(); }));
  EXPECT_EQ(f.recorder.calls, (Lines{"escape on", "escape off", "escape off"}));
  // Only the camera preview was pending: no daemon request.
  EXPECT_TRUE(f.requests().empty());

  // Without a switch, Escape goes on to the recording control.
  test::StderrCapture capture;
  main::handle_app_event(f.context, PreRecordingEscape{});
  EXPECT_EQ(f.recorder.calls.back(), "escape off");
  EXPECT_EQ(capture.text(), "");  // no recording panel to close
}

TEST(RecordingCaptureSwitch, AnOutlineThatWillNotCloseFailsTheCapture) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  SwitchFixture f("read\nfail 1 OVERLAY_FAILED overlay stuck\nserve");
  f.context.overlay_session.recording_outline_shown = true;
  ASSERT_TRUE(begin_recording_switch(IntentCode::CaptureText, f.context));
  ASSERT_TRUE(test::run_until([&] { return f.done(); }));
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(server.shown.front().summary, QStringLiteral("Capture failed"));
  EXPECT_EQ(server.shown.front().body, QStringLiteral("Could not close the recording outline: overlay stuck"));
  EXPECT_EQ(f.recorder.calls, (Lines{"escape on", "escape off"}));
  EXPECT_TRUE(f.context.overlay_session.recording_outline_shown);
}

TEST(RecordingCaptureSwitch, ASwitchWithoutCaptureOnlyLogsItsFailure) {
  test::AllowLoggedErrors expected_errors;
  SwitchFixture f;
  // The recording control stays open: its Escape stays on after the switch.
  QWidget panel;
  panel.show();
  registry::register_window(registry::WindowKind::RecordingControl, &panel);
  f.context.recording_switch.camera_preview_job = finished_job(std::unexpected(std::string("camera busy")));

  test::StderrCapture capture;
  recording_switch_done(f.context);
  ASSERT_TRUE(test::run_until([&] { return f.done(); }));
  EXPECT_EQ(capture.text(), "[recorder] Could not close the camera preview: camera busy\n");
  EXPECT_EQ(f.recorder.calls, (Lines{"end overlay session", "escape off", "escape on"}));
  registry::remove_window(registry::WindowKind::RecordingControl);
}

TEST(RecordingCaptureSwitch, JobsThatEndedWithAnExceptionStillEndTheSwitch) {
  test::AllowLoggedErrors expected_errors;
  // The session's work failed (its outcome is not used); the camera preview
  // job failed too, and that is the switch's message.
  SwitchFixture f;
  f.context.overlay_session.recording_outline_shown = true;
  QPromise<void> session_work;
  session_work.start();
  session_work.setException(std::make_exception_ptr(std::runtime_error("overlay gone")));
  session_work.finish();
  f.context.overlay_session.pending_job = session_work.future();
  QPromise<SwitchJobOutcome> camera;
  camera.start();
  camera.setException(std::make_exception_ptr(std::runtime_error("camera device lost")));
  camera.finish();
  f.context.recording_switch.camera_preview_job = camera.future();

  test::StderrCapture capture;
  recording_switch_done(f.context);
  ASSERT_TRUE(test::run_until([&] { return f.done(); }));
  EXPECT_EQ(f.requests(), (Lines{"recording-overlay hide"}));
  EXPECT_FALSE(f.context.overlay_session.recording_outline_shown);
  EXPECT_EQ(capture.text(), "[recorder] Could not close the camera preview: camera device lost\n");
}

TEST(RecordingControlFailure, TheNotificationNamesTheErrorAndItsCauses) {
  test::qt_app();
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  try {
    try {
      try {
        throw std::runtime_error("device gone");
      } catch (...) {
        std::throw_with_nested(std::runtime_error("camera preview failed"));
      }
    } catch (...) {
      std::throw_with_nested(std::runtime_error("could not switch camera"));
    }
  } catch (const std::exception& error) {
    EXPECT_EQ(error_text(error), "could not switch camera: camera preview failed: device gone");
    report_recording_control_failure(error);
  }
  const auto daemon_error = daemon::DaemonError::message("Daemon exited").with_context("setCamera failed");
  report_recording_control_failure(daemon_error);
  ASSERT_TRUE(test::run_until([&] { return server.shown.size() == 2; }));
  EXPECT_EQ(server.shown[0].summary, QStringLiteral("Recording control failed"));
  EXPECT_EQ(server.shown[0].body, QStringLiteral("could not switch camera: camera preview failed: device gone"));
  EXPECT_EQ(server.shown[1].body, QStringLiteral("setCamera failed: Daemon exited"));
}

}  // namespace
}  // namespace marvokel::intents
