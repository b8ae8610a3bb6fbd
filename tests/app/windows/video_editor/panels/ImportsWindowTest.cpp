// Subtitle and first-frame imports and the data editor through the live
// editor window: the open file dialog answered as a person does, the JSON
// typed into the dialog, then the panels, the side files and the exported
// movie.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>

#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonClient.h"
#include "app/main/Launch.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"
#include "support/DaemonProcess.h"
#include "support/TestDesktop.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using ImportsWindowTest = PanelsWindowTest;

bool panel_shows(QWidget* window, const QString& text) {
  QWidget* panel = find(window, "video-panel");
  if (!panel) return false;
  for (QLabel* label : panel->findChildren<QLabel*>())
    if (label->isVisible() && label->text() == text) return true;
  return false;
}

// Three cues with gaps between them; the second one's text runs over two lines.
constexpr const char* kThreeCues =
    "1\n00:00:00,000 --> 00:00:00,800\nFirst words\n\n"
    "2\n00:00:01,100 --> 00:00:01,800\nSecond\nline\n\n"
    "3\n00:00:02,100 --> 00:00:02,900\nThird words\n";

TEST_F(ImportsWindowTest, SrtCuesShowInTheExportAtTheirTimes) {
  // Captions are sized for full-size output: a 720p recording leaves room.
  fs::remove(bundle / "recording.mov");
  ASSERT_TRUE(test::make_movie(bundle / "recording.mov", "color=c=0x2040c0:s=1280x720:r=30:d=3",
                               "-c:v libx264 -pix_fmt yuv420p"));
  const fs::path srt = tree / "talk.SRT";
  ASSERT_TRUE(files::write_new_file(srt, kThreeCues));
  open();
  show_tab("subtitle");
  click(find(window, "subtitle-import"));
  answer_file_dialog(shown_file_dialog(), srt);
  ASSERT_TRUE(test::run_until([&] { return window->subtitle_segment_count() == std::optional<std::size_t>(3); }));
  EXPECT_FALSE(window->file_dialog_open());
  ASSERT_TRUE(test::run_until([&] { return panel_shows(window, "3 segments · Generated with imported model"); }));
  screenshot("subtitle-imported");
  const auto written = json::Json::parse(*files::read_file(bundle / "subtitle.json"));
  ASSERT_EQ(written["segments"].size(), 3u);
  EXPECT_EQ(written["segments"][1]["text"], "Second line");
  EXPECT_EQ(written["meta"]["model"], "imported");

  const fs::path out = export_movie("subtitled.mp4");
  const QColor blue(0x20, 0x40, 0xc0);
  struct Probe {
    double time;
    bool caption;
  };
  for (const Probe probe :
       {Probe{0.4, true}, Probe{0.95, false}, Probe{1.5, true}, Probe{2.0, false}, Probe{2.5, true}}) {
    const QImage frame = frame_of(out, probe.time, std::to_string(int(probe.time * 100)));
    ASSERT_FALSE(frame.isNull());
    const QRect box = marks_on(frame, blue);
    EXPECT_EQ(!box.isEmpty(), probe.caption) << probe.time;
    if (probe.caption && !box.isEmpty()) {
      EXPECT_GT(box.center().y(), frame.height() / 2) << probe.time;
    }
  }
}

TEST_F(ImportsWindowTest, ABrokenImportKeepsTheSubtitlesAndSaysWhy) {
  with_side_file("subtitle.json", R"({"segments": [{"start": 0, "end": 3, "text": "Kept"}],
    "meta": {"generatedAt": "2026-01-01T00:00:00+00:00", "language": "en", "model": "small"}})");
  const std::string before = *files::read_file(bundle / "subtitle.json");
  open();
  show_tab("subtitle");
  // Cue numbers and times without text lines; then SRT text under a .txt name.
  for (const auto& [name, text] :
       {std::pair{"empty.srt", "1\n00:00:00,000 --> 00:00:01,000\n"}, std::pair{"subs.txt", kThreeCues}}) {
    const fs::path file = tree / name;
    ASSERT_TRUE(files::write_new_file(file, text));
    click(find(window, "subtitle-import-data"));
    answer_file_dialog(shown_file_dialog(), file);
    ASSERT_TRUE(test::run_until([&] { return !window->file_dialog_open(); })) << name;
    EXPECT_EQ(*files::read_file(bundle / "subtitle.json"), before) << name;
    EXPECT_EQ(window->subtitle_segment_count(), std::optional<std::size_t>(1)) << name;
  }
}

TEST_F(ImportsWindowTest, FirstFrameImageOpensTheExport) {
  // Left half red, right half green: a flipped or shifted picture shows.
  const fs::path image = tree / "cover.png";
  QImage cover(320, 240, QImage::Format_RGB32);
  cover.fill(QColor(220, 30, 30));
  for (int y = 0; y < cover.height(); ++y)
    for (int x = cover.width() / 2; x < cover.width(); ++x) cover.setPixelColor(x, y, QColor(20, 200, 40));
  ASSERT_TRUE(cover.save(QString::fromStdString(image.string())));
  open();
  show_tab("first-frame");
  click(find(window, "first-frame-upload"));
  answer_file_dialog(shown_file_dialog(), image);
  ASSERT_TRUE(test::run_until([&] { return window->document().state().first_frame.enabled; }));

  const QImage first = first_frame(export_movie("cover.mp4"));
  ASSERT_FALSE(first.isNull());
  const QImage expected = cover.scaled(first.size()).convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x)
      if (!similar(first.pixelColor(x, y), expected.pixelColor(x, y), 48)) ++differing;
  // Only the compressed seam between the halves may differ.
  EXPECT_LT(differing, first.width() * first.height() / 50) << differing;
}

TEST_F(ImportsWindowTest, DataEditorRefusesBrokenJsonAndKeepsTheFile) {
  with_side_file("subtitle.json", R"({"segments": [{"start": 0, "end": 3, "text": "Kept"}],
    "meta": {"generatedAt": "2026-01-01T00:00:00+00:00", "language": "en", "model": "small"}})");
  const std::string before = *files::read_file(bundle / "subtitle.json");
  open();
  show_tab("subtitle");
  click(find(window, "subtitle-edit-data"));
  ASSERT_TRUE(test::run_until([&] { return find(window, "data-editor-dialog") != nullptr; }));
  auto* input = find<QPlainTextEdit>(window, "data-editor-input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->toPlainText().toStdString(), before);
  // Typing goes to the field: the document loses its closing brace.
  ASSERT_TRUE(test::run_until([&] { return input->hasFocus(); }));
  QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_Backspace);
  click(find(window, "data-editor-save"));
  QLabel* error = find<QLabel>(window, "data-editor-error-text");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith("Invalid subtitle data: ")) << error->text().toStdString();
  screenshot("data-editor-error");
  EXPECT_EQ(*files::read_file(bundle / "subtitle.json"), before);
  ASSERT_NE(find(window, "data-editor-dialog"), nullptr);

  // The example saves, pretty-printed, and the panel counts its segments.
  click(find(window, "data-editor-example"));
  EXPECT_EQ(find<QLabel>(window, "data-editor-error-text"), nullptr);
  click(find(window, "data-editor-save"));
  ASSERT_TRUE(test::run_until([&] { return find(window, "data-editor-dialog") == nullptr; }));
  EXPECT_EQ(json::Json::parse(*files::read_file(bundle / "subtitle.json"))["segments"].size(), 3u);
  ASSERT_TRUE(test::run_until([&] { return panel_shows(window, "3 segments · Generated with manual model"); }));

  // Cancel writes nothing.
  const std::string saved_text = *files::read_file(bundle / "subtitle.json");
  click(find(window, "subtitle-edit-data"));
  ASSERT_TRUE(test::run_until([&] { return find(window, "data-editor-dialog") != nullptr; }));
  click(find(window, "data-editor-template"));
  click(find(window, "data-editor-cancel"));
  ASSERT_TRUE(test::run_until([&] { return find(window, "data-editor-dialog") == nullptr; }));
  EXPECT_EQ(*files::read_file(bundle / "subtitle.json"), saved_text);
}

TEST_F(ImportsWindowTest, TheDesktopWallpaperIsUsedOnlyWhenItDecodes) {
  // What GNOME's setting names on Debian: a slideshow description, not a picture.
  const fs::path slideshow = tree / "desktop-background.xml";
  ASSERT_TRUE(files::write_new_file(slideshow, "<?xml version=\"1.0\"?>\n<background><static><duration>8640000.0"
                                               "</duration><file>/nowhere/1920x1080.svg</file></static></background>\n"));
  open();
  window->commands().set_wallpaper_source_for_tests([slideshow] { return std::optional<std::string>(slideshow.string()); });
  show_tab("wallpaper");
  ASSERT_TRUE(test::run_until([&] { return window->commands().desktop_wallpaper_state() == VideoEditorCommands::WallpaperThumbnail::Failed; }));
  click(find(window, "video-wallpaper-desktop"));
  ASSERT_TRUE(test::run_until([&] { return window->commands().desktop_wallpaper_state() == VideoEditorCommands::WallpaperThumbnail::Failed; }));
  settle();
  EXPECT_FALSE(window->document().state().wallpaper.background_image) << *window->document().state().wallpaper.background_image;

  // A picture is applied.
  const fs::path photo = tree / "wallpaper.jpg";
  ASSERT_EQ(test::command_output("convert logo: -resize '640x360!' '" + photo.string() + "'").status, 0);
  window->commands().set_wallpaper_source_for_tests([photo] { return std::optional<std::string>(photo.string()); });
  click(find(window, "video-wallpaper-desktop"));
  ASSERT_TRUE(test::run_until([&] { return window->document().state().wallpaper.background_image.has_value(); }));
  EXPECT_EQ(*window->document().state().wallpaper.background_image, photo.string());
  EXPECT_EQ(window->commands().desktop_wallpaper_state(), VideoEditorCommands::WallpaperThumbnail::Loaded);
  settle();
  window->grab().toImage().save(QString::fromStdString((artifacts_dir() / "video-editor-desktop-wallpaper.png").string()));
}

// The tiles of the wallpaper grid that show as chosen, by id.
std::vector<std::string> selected_tiles(QWidget* window) {
  std::vector<std::string> ids;
  if (QWidget* grid = find(window, "video-wallpaper-grid"))
    for (auto* tile : grid->findChildren<background_controls::Tile*>())
      if (tile->selected()) ids.push_back(tile->objectName().toStdString());
  return ids;
}

// A picture from a file is no preset and not the desktop's picture: no tile
// is chosen while it is the background; a saved picture chooses its own tile,
// and each preset or the desktop chooses its own again.
TEST_F(ImportsWindowTest, TheChosenTileFollowsTheBackgroundPicture) {
  using Ids = std::vector<std::string>;
  // A black desktop, as the bare X desktop is.
  const fs::path desk = tree / "desk.png", added = tree / "added.png", saved_picture = tree / "saved.png";
  for (const auto& [path, colour] : {std::pair{desk, QColor(Qt::black)}, std::pair{added, QColor(200, 60, 60)},
                                     std::pair{saved_picture, QColor(60, 200, 60)}}) {
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
  }
  settings->store()->update([&](config::SettingsConfig& c) {
    c.wallpaper.custom_backgrounds = {{.id = "saved", .data = config::ImageBackgroundData{saved_picture.string()}}};
  });
  open();
  window->commands().set_wallpaper_source_for_tests([desk] { return std::optional<std::string>(desk.string()); });
  show_tab("wallpaper");
  ASSERT_TRUE(test::run_until(
      [&] { return window->commands().desktop_wallpaper_state() == VideoEditorCommands::WallpaperThumbnail::Loaded; }));
  settle();
  EXPECT_EQ(selected_tiles(window), Ids{"video-wallpaper-none"});

  click(find(window, "video-wallpaper-add"));
  answer_file_dialog(shown_file_dialog(), added);
  ASSERT_TRUE(test::run_until([&] { return window->document().state().wallpaper.background_image == added.string(); }));
  settle();
  screenshot("wallpaper-added-picture");
  EXPECT_EQ(selected_tiles(window), Ids{});

  // Ocean Depth, the saved picture, the desktop, Slate Minimal.
  for (const char* chosen : {"2003", "video-custom-image-0", "video-wallpaper-desktop", "2008"}) {
    SCOPED_TRACE(chosen);
    click(find(window, chosen));
    settle();
    EXPECT_EQ(selected_tiles(window), Ids{chosen});
  }
}

// The desktop as openbox, i3 and plain X users have it: a picture set on the
// root window (with hsetroot), which the daemon sends as picture data, not as
// a file. It becomes the background of the preview and of the export.
TEST_F(ImportsWindowTest, TheRootWindowsPictureBecomesTheBackgroundOfPreviewAndExport) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  // A gradient from the top-left corner to the bottom-right one.
  const QColor top_left = QColor::fromRgb(test::Wallpaper::kColour), bottom_right(0x2e, 0x6f, 0x8e);
  const test::Wallpaper wallpaper(test::Wallpaper::Setter::publishedPicture, tree.root());
  auto client = app::create_daemon_client(settings, context.desktop_icons, test::builtProgram("marvokel-daemon"));
  ASSERT_TRUE(client->ensure_started());
  struct Shutdown {
    std::shared_ptr<daemon::DaemonClient> client;
    ~Shutdown() { client->shutdown(); }
  } shutdown{client};
  context.app_state = state::AppState{client, settings};
  const fs::path kept_dir = config_dir / "desktop-wallpapers";
  const auto show_desktop_wallpaper = [&] {
    open();
    window->commands().set_wallpaper_source_for_tests({});
    show_tab("wallpaper");
    EXPECT_TRUE(test::run_until(
        [&] { return window->commands().desktop_wallpaper_state() == VideoEditorCommands::WallpaperThumbnail::Loaded; }, kLong));
    settle();  // the panel shows the loaded tile in place of the loading one
  };

  show_desktop_wallpaper();
  click(find(window, "video-wallpaper-desktop"));
  ASSERT_TRUE(test::run_until([&] { return window->document().state().wallpaper.background_image.has_value(); }));
  const fs::path kept = *window->document().state().wallpaper.background_image;
  EXPECT_EQ(kept.parent_path(), kept_dir);
  EXPECT_EQ(test::file_mode(kept), 0600u);
  EXPECT_EQ(test::file_mode(kept_dir), 0700u);

  const auto shows_the_wallpaper = [&](const QImage& frame, const char* what) {
    ASSERT_FALSE(frame.isNull()) << what;
    const QColor first = frame.pixelColor(3, 3), last = frame.pixelColor(frame.width() - 4, frame.height() - 4);
    EXPECT_TRUE(similar(first, top_left, 24)) << what << " " << first.name().toStdString();
    EXPECT_TRUE(similar(last, bottom_right, 24)) << what << " " << last.name().toStdString();
  };
  const QImage preview = frame_at(1.0);
  preview.save(QString::fromStdString((artifacts_dir() / "video-desktop-wallpaper-root-preview.png").string()));
  shows_the_wallpaper(preview, "preview");
  screenshot("desktop-wallpaper-root-picture");
  shows_the_wallpaper(frame_of(export_movie("root-wallpaper.mp4"), 1.0, "middle"), "export");

  // Fetched again by another editor window: the same file serves.
  QPointer<VideoEditorWindow> first(window);
  window->close();
  ASSERT_TRUE(test::run_until([&] { return first.isNull(); }));
  show_desktop_wallpaper();
  EXPECT_EQ(window->commands().desktop_wallpaper_path(), std::optional<fs::path>(kept));
  EXPECT_EQ(std::distance(fs::directory_iterator(kept_dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace marvokel::video_editor
