// Shell events reach the main thread in order and are routed by kind.
#include <gtest/gtest.h>

#include <map>

#include "app/main/ShellEvents.h"
#include "app/capture/scroll/ScrollWindows.h"
#include "app/theme/Theme.h"
#include "app/state/AppContext.h"
#include "app/intents/RecordingActions.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"
#include "support/RecordingNativeShell.h"

namespace marvokel::main {
namespace {

using intents::Anchor;
using intents::IntentCode;

TEST(ShellEvents, EventsPushedBeforeTheTaskStartsWaitAndRunInOrder) {
  test::qt_app();
  state::AppContext context;
  test::RecordingActions recorder(context);
  const Anchor tray{QRectF(10, 0, 24, 24), 2.0};
  context.shell_events.push(intents::RunIntent{IntentCode::CaptureArea, std::nullopt});
  context.shell_events.push(intents::RunIntent{IntentCode::RecordScreen, tray});
  QCoreApplication::processEvents();
  EXPECT_TRUE(recorder.calls.empty());

  dispatch_app_events(context);
  // Pushed from another thread while the task runs.
  std::thread([&] { context.shell_events.push(intents::RunIntent{IntentCode::History, std::nullopt}); }).join();
  ASSERT_TRUE(test::run_until([&] { return recorder.calls.size() == 3; }));
  // Shell events never bring the app forward themselves.
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"intent capture-area", "intent record-screen anchored", "intent history"}));
}

TEST(ShellEvents, HotKeysRunTheirRegisteredIntentAndUnknownIdsAreIgnored) {
  test::qt_app();
  state::AppContext context;
  test::RecordingActions recorder(context);

  // Before the native shell exists no hot key belongs to a registration.
  handle_app_event(context, intents::HotKey{7});
  EXPECT_TRUE(recorder.calls.empty());

  auto shell = std::make_unique<test::RecordingNativeShell>();
  shell->routes.emplace(7, intents::RunIntent{IntentCode::CaptureWindow, Anchor{QRectF(1, 2, 3, 4), 1.0}});
  context.native_shell = std::move(shell);
  handle_app_event(context, intents::HotKey{7});
  handle_app_event(context, intents::HotKey{8});
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"intent capture-window anchored"}));
}

// The scroll-capture Enter and Escape keys finish or cancel the capture of
// every open control bar; with none open they do nothing.
TEST(ShellEvents, ScrollCaptureKeysReachTheOpenControlBar) {
  test::qt_app();
  state::AppContext context;
  test::RecordingActions recorder(context);
  test::StderrCapture capture;
  handle_app_event(context, intents::ScrollCaptureEnter{});

  std::vector<scroll::ScrollCaptureEvent> sent;
  scroll::ScrollCaptureUi::Options options;
  options.action_sender = [&](scroll::ScrollCaptureEvent e) { sent.push_back(e); };
  scroll::ScrollCaptureUi ui(std::move(options));
  auto* bar = new scroll::ScrollControlBar(&ui, theme::current_palette(context.theme));
  bar->setAttribute(Qt::WA_DeleteOnClose);
  bar->show();
  handle_app_event(context, intents::ScrollCaptureEnter{});
  handle_app_event(context, intents::ScrollCaptureEnter{});  // already finishing
  handle_app_event(context, intents::ScrollCaptureEscape{});
  EXPECT_EQ(sent, (std::vector<scroll::ScrollCaptureEvent>{scroll::Done{}, scroll::Cancelled{}}));
  EXPECT_EQ(ui.phase(), scroll::ScrollPhase::Cancelling);
  EXPECT_EQ(capture.text().find("[intents]"), std::string::npos) << capture.text();
  EXPECT_TRUE(recorder.calls.empty());
  bar->close();
}

}  // namespace
}  // namespace marvokel::main
