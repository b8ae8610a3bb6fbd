#include "app/system/Desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"

namespace marvokel::desktop {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using test::RecordingProgram;
using test::run_until;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(ExternalUrl, OnlyTheAllowedSchemesInAnyCase) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://marvokel.example/docs", true},
      {"HTTPS://MARVOKEL.EXAMPLE", true},
      {"Http://example.com", true},
      {"ms-settings:privacy-webcam", true},
      {"X-Apple.SystemPreferences:com.apple.preference.security", true},
      {"file:///etc/passwd", false},
      {"mailto:someone@example.com", false},
      {"javascript:alert(1)", false},
      {"httpss://example.com", false},
      {"https", false},
      {"example.com/no-scheme", false},
      {":https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_allowed_external_url(c.url), c.allowed) << c.url;
}

class DesktopProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    ASSERT_TRUE(dir.isValid());
  }
  fs::path root() const { return fs::path(dir.path().toStdString()); }

  QTemporaryDir dir;
};

TEST_F(DesktopProgramTest, OpenUrlHandsAllowedUrlsToTheOpenerAndRefusesTheRest) {
  RecordingProgram opener(root() / "bin", "xdg-open");
  test::ScopedEnv path("PATH", opener.folder().string() + ":/usr/bin:/bin");
  test::StderrCapture log;

  open_url("file:///etc/passwd");
  open_url("mailto:someone@example.com");
  open_url("no colon at all");
  const std::string url = "HTTPS://example.com/a b?x=1&y=$(id)";
  open_url(url);

  // The allowed one arrives; by then the refused ones would have too.
  ASSERT_TRUE(run_until([&] { return !opener.calls().empty(); }));
  EXPECT_THAT(opener.calls(), ElementsAre(ElementsAre(url)));
  EXPECT_EQ(log.text(), "[desktop] refused unsupported external URL\n"
                        "[desktop] refused unsupported external URL\n"
                        "[desktop] refused unsupported external URL\n");
}

TEST_F(DesktopProgramTest, OpenUrlLogsWhenTheOpenerCannotStart) {
  test::AllowLoggedErrors expected_errors;
  fs::create_directories(root() / "empty");
  test::ScopedEnv path("PATH", (root() / "empty").string());
  test::StderrCapture log;
  open_url("https://example.com");
  EXPECT_EQ(log.text(), "[desktop] failed to open https://example.com: xdg-open not found\n");
}

TEST_F(DesktopProgramTest, KeyboardShortcutPaneOpensTheInstalledSettingsApp) {
  RecordingProgram settings(root() / "bin", "gnome-control-center");
  test::ScopedEnv path("PATH", settings.folder().string() + ":/bin");
  EXPECT_TRUE(open_keyboard_shortcut_settings());
  ASSERT_TRUE(run_until([&] { return !settings.calls().empty(); }));
  EXPECT_THAT(settings.calls(), ElementsAre(ElementsAre("keyboard")));
}

TEST_F(DesktopProgramTest, PanesWithoutACounterpartOnlyLog) {
  fs::create_directories(root() / "empty");
  test::ScopedEnv path("PATH", (root() / "empty").string());
  test::StderrCapture log;
  open_accessibility_settings();
  open_screen_capture_settings();
  EXPECT_FALSE(open_keyboard_shortcut_settings());
  EXPECT_EQ(log.text(),
            "[desktop] no accessibility permission to grant on this desktop\n"
            "[desktop] no screen capture permission to grant on this desktop\n"
            "[desktop] no keyboard shortcut settings found on this desktop\n");
}

TEST(RevealTarget, PicksTheItemToSelect) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root = dir.path().toStdString();
  touch(root / "shot.png");
  touch(root / "bundle.marvokelrec" / "cursor.json");
  touch(root / "bundle.marvokelrec" / "recording.mov");
  touch(root / "other" / "notes.txt");
  fs::create_directories(root / "other" / "sub");
  fs::create_directories(root / "empty");
  fs::create_directories(root / "dirs-only" / "a");
  fs::create_directories(root / "odd" / "recording.mov");
  touch(root / "odd" / "recording.mov" / "inside");

  struct Case {
    fs::path path;
    fs::path target;
  };
  const Case cases[] = {
      {root / "shot.png", root / "shot.png"},
      {root / "bundle.marvokelrec", root / "bundle.marvokelrec" / "recording.mov"},
      {root / "other", root / "other" / "notes.txt"},
      {root / "empty", root / "empty"},
      {root / "dirs-only", root / "dirs-only"},
      // A folder named recording.mov is no recording.
      {root / "odd", root / "odd"},
      {root / "missing", root / "missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(reveal_target(c.path), c.target) << c.path;
}

}  // namespace
}  // namespace marvokel::desktop
