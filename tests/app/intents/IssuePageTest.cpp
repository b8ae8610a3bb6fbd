// "open-issues" (the tray's "Marvokel Issues" row) opens the project's issue
// page, an address set in the build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/intents/Intents.h"
#include "app/state/AppContext.h"
#include "app/system/Desktop.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnv.h"

namespace marvokel::intents {
namespace {

using ::testing::ElementsAre;

TEST(IssuePage, OpenIssuesHandsTheBuiltInAddressToTheDesktopOpener) {
  // A build setting with another scheme would be refused at every click.
  ASSERT_TRUE(desktop::is_allowed_external_url(MARVOKEL_ISSUES_URL)) << MARVOKEL_ISSUES_URL;

  test::qt_app();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::RecordingProgram opener(std::filesystem::path(dir.path().toStdString()) / "bin", "xdg-open");
  test::ScopedEnv path("PATH", opener.folder().string() + ":/usr/bin:/bin");

  state::AppContext context;
  run_intent(context, IntentCode::OpenIssues, std::nullopt);
  ASSERT_TRUE(test::run_until([&] { return !opener.calls().empty(); }));
  EXPECT_THAT(opener.calls(), ElementsAre(ElementsAre(MARVOKEL_ISSUES_URL)));
}

}  // namespace
}  // namespace marvokel::intents
