// "--preview-window toast" posts the capture-failure notification.
#include <gtest/gtest.h>

#include "app/main/CommandLine.h"
#include "app/state/AppContext.h"
#include "app/intents/RecordingActions.h"
#include "support/FakeDBusServices.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::main {
namespace {

TEST(PreviewToast, PostsCaptureFailedNoDisplayAvailable) {
  test::qt_app();
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  state::AppContext context;
  test::RecordingActions recorder(context);
  EXPECT_EQ(act_on_command_line(context, {"marvokel-app", "--preview-window", "toast"}),
            AfterCommandLine::ReclaimMemory);
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(server.shown.front().summary, QStringLiteral("Capture failed"));
  EXPECT_EQ(server.shown.front().body, QStringLiteral("No display available"));
  EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
}  // namespace marvokel::main
