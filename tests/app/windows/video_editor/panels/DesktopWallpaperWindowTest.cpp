// The desktop wallpaper as the project's background, through the live editor
// window and the built daemon: in a GNOME session whose settings are the
// test's own (never the machine's) the background names a picture, the daemon
// reads it, and choosing the desktop tile applies it to the preview and the
// export.
#include <gtest/gtest.h>

#include "app/daemon/DaemonClient.h"
#include "app/main/Launch.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"
#include "support/FakeDBusServices.h"
#include "support/GnomeSettings.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const QColor kOrange(240, 140, 20);

class DesktopWallpaperWindowTest : public PanelsWindowTest {
 protected:
  void SetUp() override {
    PanelsWindowTest::SetUp();
    make_picture();
    desktop.emplace("file://" + picture.string());
    client = app::create_daemon_client(settings, context.desktop_icons, fs::path(MARVOKEL_BIN_DIR) / "marvokel-daemon");
    context.app_state = state::AppState{client, settings};
    ASSERT_TRUE(client->start_logged());
  }
  void TearDown() override {
    PanelsWindowTest::TearDown();
    if (client) client->shutdown();
  }

  // The desktop tile, once the panel rebuilt with the lookup's end shows it:
  // until then the tile under that id is the loading one, with its spinner.
  QWidget* desktop_tile() {
    QWidget* tile = nullptr;
    test::run_until([&] {
      tile = find(window, "video-wallpaper-desktop");
      return tile && !tile->findChild<QWidget*>("video-wallpaper-desktop-spinner");
    });
    return tile;
  }

  // The picture GNOME's setting names.
  virtual void make_picture() {
    ASSERT_TRUE(test::make_media(picture, "-f lavfi -i color=c=0xf08c14:s=640x360 -frames:v 1"));
  }

  fs::path picture = tree / "desk.jpg";
  test::ScopedEnv session{"XDG_CURRENT_DESKTOP", std::string("GNOME")};
  std::optional<test::GnomeSettings> desktop;
  std::shared_ptr<daemon::DaemonClient> client;
};

TEST_F(DesktopWallpaperWindowTest, TheDesktopTileAppliesTheDesktopsPicture) {
  open();
  window->commands().set_wallpaper_source_for_tests({});  // ask the daemon, as the app does
  show_tab("wallpaper");
  // Clicked once its tile has stopped loading.
  using Thumbnail = VideoEditorCommands::WallpaperThumbnail;
  ASSERT_TRUE(test::run_until([&] {
    const auto state = window->commands().desktop_wallpaper_state();
    return state == Thumbnail::Loaded || state == Thumbnail::Failed;
  }, kLong));
  click(desktop_tile());
  ASSERT_TRUE(test::run_until([&] { return window->document().state().wallpaper.background_image.has_value(); }, kLong));
  const json::Json wallpaper = saved()["wallpaper"];
  EXPECT_EQ(wallpaper["backgroundImage"], picture.string());
  EXPECT_EQ(wallpaper["enabled"], true);
  EXPECT_EQ(wallpaper["padding"], 50.0);
  EXPECT_EQ(window->commands().desktop_wallpaper_path(), std::optional<fs::path>(picture));
  ASSERT_TRUE(test::run_until([&] { return !window->commands().desktop_wallpaper_thumbnail().isNull(); }));
  screenshot("wallpaper-desktop");

  // The padding around the recording shows the picture, in the preview and
  // in the export.
  const QImage preview = frame_at(0.5);
  EXPECT_TRUE(similar(preview.pixelColor(3, 3), kOrange)) << preview.pixelColor(3, 3).name().toStdString();
  show_tab("export");
  choose(find<QComboBox>(window, "export-resolution"), "720p (1280x720)");
  const QImage frame = first_frame(export_movie("desktop.mp4"));
  ASSERT_FALSE(frame.isNull());
  for (const QPoint at : {QPoint(4, 4), QPoint(frame.width() - 5, frame.height() - 5)})
    EXPECT_TRUE(similar(frame.pixelColor(at), kOrange)) << frame.pixelColor(at).name().toStdString();
}

// The picture's download was cut short: its header reads as a picture, so
// the daemon sends its path, but it does not decode.
class CutShortDesktopWallpaperWindowTest : public DesktopWallpaperWindowTest {
 protected:
  CutShortDesktopWallpaperWindowTest() { picture = tree / "desk.png"; }
  void make_picture() override {
    const fs::path whole = tree / "whole.png";
    ASSERT_TRUE(test::make_media(whole, "-f lavfi -i testsrc2=s=1280x720 -frames:v 1"));
    ASSERT_TRUE(files::write_new_file(picture, test::read_or_fail(whole).substr(0, 100)));
  }
};

TEST_F(CutShortDesktopWallpaperWindowTest, TheDesktopTileAppliesNothingAndTellsTheUser) {
  test::FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered()) << "needs the test desktop's session bus";
  open();
  window->commands().set_wallpaper_source_for_tests({});  // ask the daemon, as the app does
  show_tab("wallpaper");
  using Thumbnail = VideoEditorCommands::WallpaperThumbnail;
  ASSERT_TRUE(test::run_until([&] { return window->commands().desktop_wallpaper_state() == Thumbnail::Failed; }, kLong));
  const auto background_before = window->document().state().wallpaper;
  click(desktop_tile());
  const auto told = [&] {
    return std::ranges::any_of(notifications.shown, [](const test::FakeNotificationServer::Shown& shown) {
      return shown.summary == "Wallpaper unavailable" && shown.body == "The desktop wallpaper could not be read.";
    });
  };
  ASSERT_TRUE(test::run_until(told, kLong)) << notifications.shown.size() << " other notifications";
  EXPECT_EQ(window->commands().desktop_wallpaper_state(), Thumbnail::Failed);
  EXPECT_FALSE(window->document().state().wallpaper.background_image) << *window->document().state().wallpaper.background_image;
  EXPECT_EQ(window->document().state().wallpaper, background_before);
  EXPECT_EQ(window->commands().desktop_wallpaper_path(), std::nullopt);
  settle();
  screenshot("wallpaper-desktop-unavailable");
}

}  // namespace
}  // namespace marvokel::video_editor
