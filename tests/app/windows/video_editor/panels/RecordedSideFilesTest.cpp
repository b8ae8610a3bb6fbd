// The side files of recordings the daemon makes, through the live editor
// window: the key pills of a shortcut typed while recording, a pointer track
// imported from another recording, and a picture of one's own as the
// pointer.
#include <gtest/gtest.h>

#include <QLabel>

#include <fmt/format.h>

#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/recorder/SideFiles.h"
#include "common/json/Json.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"
#include "support/RecordedBundle.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using RecordedSideFilesTest = PanelsWindowTest;

void xdotool(const std::string& arguments) {
  const auto result = test::command_output("xdotool " + arguments + " 2>&1");
  EXPECT_EQ(result.status, 0) << arguments << ": " << result.out;
}

// Pixels of `a` and `b` inside `area` that differ clearly.
int differing(const QImage& a, const QImage& b, QRect area) {
  int count = 0;
  area &= a.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!similar(a.pixelColor(x, y), b.pixelColor(x, y), 60)) ++count;
  return count;
}

// When the shortcut's S went down.
std::optional<double> s_pressed(const keyboard_audio::KeyboardData& keys) {
  for (const auto& event : keys.events)
    if (event.type == "down" && (event.key == "s" || event.key == "S")) return event.timestamp;
  return std::nullopt;
}

TEST_F(RecordedSideFilesTest, AShortcutTypedWhileRecordingShowsAsAPillInThePreviewAndTheExport) {
  test::ensureApplication();
  bundle = test::recordBundle(tree.root(), "Typed", 4, {{"keyboardEnabled", true}},
                              {{1.0, [] { xdotool("key ctrl+shift+s"); }}});
  ASSERT_FALSE(bundle.empty());
  // The daemon's keys.json holds the shortcut.
  const auto keys = keyboard_audio::load_keyboard_data(bundle);
  ASSERT_TRUE(keys.has_value());
  const std::optional<double> pressed = s_pressed(*keys);
  ASSERT_TRUE(pressed.has_value()) << *files::read_file(bundle / "keys.json");

  open();
  const double shown = *pressed + 0.3;
  const QImage plain = frame_at(shown);
  show_tab("keyboard");
  screenshot("keyboard-recorded");
  click(find(window, "keyboard-visible"));
  EXPECT_EQ(saved()["keyboardStyle"]["visible"], true);
  const QImage with_pill = frame_at(shown);
  ASSERT_EQ(plain.size(), with_pill.size());
  // The pill: in the bottom middle of the frame, nowhere else.
  const int w = plain.width(), h = plain.height();
  const QRect bottom(w / 4, h * 3 / 4, w / 2, h / 4), top(0, 0, w, h / 2);
  EXPECT_GT(differing(plain, with_pill, bottom), w * h / 400);
  EXPECT_EQ(differing(plain, with_pill, top), 0);
  with_pill.save(QString::fromStdString((artifacts_dir() / "video-keyboard-pill-preview.png").string()));

  // In the export too: there at the shortcut, not before it.
  show_tab("export");
  choose(find<QComboBox>(window, "export-resolution"), "720p (1280x720)");
  const fs::path out = export_movie("keys.mp4");
  const QImage before = frame_of(out, std::max(*pressed - 0.5, 0.1), "before");
  const QImage after = frame_of(out, shown, "after");
  ASSERT_FALSE(before.isNull());
  ASSERT_FALSE(after.isNull());
  const int ew = after.width(), eh = after.height();
  EXPECT_GT(differing(before, after, QRect(ew / 4, eh * 3 / 4, ew / 2, eh / 4)), ew * eh / 400);
  after.save(QString::fromStdString((artifacts_dir() / "video-keyboard-pill-export.png").string()));
}

// A recording whose daemon was killed (SIGKILL) mid-way, as a crash leaves
// it: side files cut short after their last whole event. The editor reads
// them: the pointer moved while recording and the pills of a shortcut typed
// then show in the preview.
TEST_F(RecordedSideFilesTest, ARecordingWhoseDaemonWasKilledShowsItsPointerAndKeyPills) {
  test::ensureApplication();
  test::Wallpaper wallpaper(test::Wallpaper::Setter::publishedPicture, tree.root());
  bundle = test::recordBundle(tree.root(), "Killed", 4, {{"keyboardEnabled", true}},
                              {{0.5, [] { xdotool("mousemove --sync 1500 250"); }},
                               {1.0, [] { xdotool("key ctrl+shift+s"); }}},
                              test::RecordingEnd::killed);
  ASSERT_FALSE(bundle.empty());
  for (const char* side : {"cursor.json", "keys.json"})
    EXPECT_FALSE(json::parse_strict(files::read_file(bundle / side).value_or("")))
        << side << " is whole: the daemon finished it";
  const auto keys = keyboard_audio::load_keyboard_data(bundle);
  ASSERT_TRUE(keys.has_value()) << "keys.json of a killed recorder reads";
  const std::optional<double> pressed = s_pressed(*keys);
  ASSERT_TRUE(pressed.has_value()) << *files::read_file(bundle / "keys.json");

  open();
  const double shown = *pressed + 0.3;
  const QImage with_pointer = frame_at(shown);
  // The pointer: where it rested (the upper right of the screen), and gone
  // with the cursor overlay off.
  show_tab("cursor");
  click(find(window, "panel-toggle-Cursor Overlay"));
  EXPECT_EQ(saved()["cursorStyle"]["enabled"], false);
  const QImage without_pointer = frame_at(shown);
  ASSERT_EQ(with_pointer.size(), without_pointer.size());
  const int w = with_pointer.width(), h = with_pointer.height();
  const QRect upper_right(w / 2, 0, w / 2, h / 2), lower_left(0, h / 2, w / 2, h / 2);
  EXPECT_GT(differing(with_pointer, without_pointer, upper_right), 20) << "no pointer drawn";
  EXPECT_EQ(differing(with_pointer, without_pointer, lower_left), 0);
  with_pointer.save(QString::fromStdString((artifacts_dir() / "video-killed-recording-pointer.png").string()));

  // The shortcut's pills, in the bottom middle.
  show_tab("keyboard");
  click(find(window, "keyboard-visible"));
  EXPECT_EQ(saved()["keyboardStyle"]["visible"], true);
  const QImage with_pill = frame_at(shown);
  const QRect bottom(w / 4, h * 3 / 4, w / 2, h / 4);
  EXPECT_GT(differing(without_pointer, with_pill, bottom), w * h / 400) << "no key pills drawn";
  with_pill.save(QString::fromStdString((artifacts_dir() / "video-killed-recording-key-pills.png").string()));
}

TEST_F(RecordedSideFilesTest, APointerTrackFromAnotherRecordingIsImported) {
  test::ensureApplication();
  // Another recording, the pointer taken to the top left quarter of the screen.
  const fs::path other = test::recordBundle(tree.root(), "Pointer", 3, json::Json::object(),
                                            {{0.5, [] { xdotool("mousemove --sync 120 90"); }},
                                             {1.0, [] { xdotool("mousemove --sync 130 100"); }}});
  ASSERT_FALSE(other.empty());
  const auto track = files::read_file(other / "cursor.json");
  ASSERT_TRUE(track.has_value());

  open();  // the blue movie, without a pointer track
  show_tab("cursor");
  click(find(window, "cursor-import-data"));
  answer_file_dialog(shown_file_dialog(), other / "cursor.json");
  ASSERT_TRUE(test::run_until([&] { return fs::exists(bundle / "cursor.json"); }));
  EXPECT_EQ(files::read_file(bundle / "cursor.json"), track);
  EXPECT_FALSE(window->file_dialog_open());
  ASSERT_TRUE(window->cursor_summary().has_value());
  const auto data = recorder::load_cursor_data(bundle);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*window->cursor_summary(),
            fmt::format("{} events, {:.1f}s duration", data->events.size(), data->meta.duration));
  screenshot("cursor-imported");

  // The pointer is drawn where that recording had it: the top left.
  ASSERT_TRUE(test::run_until([&] { return window->playback().preview_load_state() == 2; }, kLong));
  const QImage frame = frame_at(1.5);
  const QRect pointer = marks_on(frame, QColor(0x20, 0x40, 0xc0));
  ASSERT_FALSE(pointer.isEmpty());
  EXPECT_LT(pointer.center().x(), frame.width() / 2);
  EXPECT_LT(pointer.center().y(), frame.height() / 2);
}

TEST_F(RecordedSideFilesTest, APictureOfOnesOwnIsThePointer) {
  with_side_file("cursor.json", kCursorJson);
  const fs::path picture = tree / "pointer.png";
  ASSERT_TRUE(test::make_media(picture, "-f lavfi -i color=c=0xff00ff:s=40x40 -frames:v 1"));
  open();
  const QImage plain = frame_at(0.5);
  show_tab("cursor");
  click(find(window, "cursor-upload-custom"));
  answer_file_dialog(shown_file_dialog(), picture);
  ASSERT_TRUE(test::run_until([&] { return window->document().state().cursor_style.custom_cursor_image.has_value(); }));
  EXPECT_EQ(saved()["cursorStyle"]["customCursorImage"], picture.string());
  ASSERT_TRUE(test::run_until([&] { return find(window, "cursor-custom-preview") != nullptr; }));
  screenshot("cursor-custom");

  // Magenta where the pointer rests (the middle of the frame), none before.
  const auto magenta_near_middle = [](const QImage& image) {
    int count = 0;
    const QPoint middle(image.width() / 2, image.height() / 2);
    for (int y = middle.y() - 30; y <= middle.y() + 30; ++y)
      for (int x = middle.x() - 30; x <= middle.x() + 30; ++x)
        if (image.valid(x, y) && similar(image.pixelColor(x, y), QColor(255, 0, 255), 50)) ++count;
    return count;
  };
  EXPECT_EQ(magenta_near_middle(plain), 0);
  const QImage custom = frame_at(0.5);
  EXPECT_GT(magenta_near_middle(custom), 20);
  custom.save(QString::fromStdString((artifacts_dir() / "video-cursor-custom-preview.png").string()));
}

}  // namespace
}  // namespace marvokel::video_editor
