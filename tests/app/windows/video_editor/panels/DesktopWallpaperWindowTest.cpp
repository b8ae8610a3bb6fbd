// The desktop wallpaper as the project's background, through the live editor
// window and the built daemon: in a GNOME session whose settings are the
// test's own (never the machine's) the background names a picture, the daemon
// reads it, and choosing the desktop tile applies it to the preview and the
// export.
#include <gtest/gtest.h>

#include "app/daemon/DaemonClient.h"
#include "app/main/Launch.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"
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
    ASSERT_TRUE(test::make_media(picture, "-f lavfi -i color=c=0xf08c14:s=640x360 -frames:v 1"));
    desktop.emplace("file://" + picture.string());
    client = app::create_daemon_client(settings, context.desktop_icons, fs::path(MARVOKEL_BIN_DIR) / "marvokel-daemon");
    context.app_state = state::AppState{client, settings};
    ASSERT_TRUE(client->start_logged());
  }
  void TearDown() override {
    PanelsWindowTest::TearDown();
    if (client) client->shutdown();
  }

  fs::path picture = tree / "desk.jpg";
  test::ScopedEnv session{"XDG_CURRENT_DESKTOP", std::string("GNOME")};
  std::optional<test::GnomeSettings> desktop;
  std::shared_ptr<daemon::DaemonClient> client;
};

TEST_F(DesktopWallpaperWindowTest, TheDesktopTileAppliesTheDesktopsPicture) {
  open();
  window->set_wallpaper_source_for_tests({});  // ask the daemon, as the app does
  show_tab("wallpaper");
  // Clicked once its tile has stopped loading.
  using Thumbnail = VideoEditorWindow::WallpaperThumbnail;
  ASSERT_TRUE(test::run_until([&] {
    const auto state = window->desktop_wallpaper_state();
    return state == Thumbnail::Loaded || state == Thumbnail::Failed;
  }, kLong));
  click(find(window, "video-wallpaper-desktop"));
  ASSERT_TRUE(test::run_until([&] { return window->state().wallpaper.background_image.has_value(); }, kLong));
  const json::Json wallpaper = saved()["wallpaper"];
  EXPECT_EQ(wallpaper["backgroundImage"], picture.string());
  EXPECT_EQ(wallpaper["enabled"], true);
  EXPECT_EQ(wallpaper["padding"], 50.0);
  EXPECT_EQ(window->desktop_wallpaper_path(), std::optional<fs::path>(picture));
  ASSERT_TRUE(test::run_until([&] { return !window->desktop_wallpaper_thumbnail().isNull(); }));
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

}  // namespace
}  // namespace marvokel::video_editor
