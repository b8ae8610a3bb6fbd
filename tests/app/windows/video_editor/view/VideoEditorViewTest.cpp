// The video editor window on the test desktop: a generated recording loads
// into the preview, playback and seeking move the playhead, the keys, the
// sidebar and the title bar.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/config/SettingsConfig.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ControlsBar.h"
#include "app/windows/video_editor/view/PreviewArea.h"
#include "app/windows/video_editor/view/TitleBar.h"
#include "support/LoggedErrors.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

// A bundle whose recording is `seconds` of one colour at 320 x 240, 30 fps.
fs::path make_recording(const test::TempTree& tree, const std::string& colour, double seconds) {
  const fs::path bundle = tree / "Clip.marvokel";
  fs::create_directories(bundle);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                          QString("color=c=%1:size=320x240:rate=30:duration=%2").arg(colour.c_str()).arg(seconds),
                          "-c:v", "libx264", "-pix_fmt", "yuv420p", QString::fromStdString((bundle / "recording.mov").string())});
  EXPECT_TRUE(ffmpeg.waitForFinished(30000));
  EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  return bundle;
}

// The window, shown and rendered once.
std::unique_ptr<VideoEditorWindow> open_window(std::optional<fs::path> path) {
  test::ensureApplication();
  OpenedProject project;
  if (path) project = VideoEditorDocument::load_project(path, config::SettingsConfig{});
  auto window = std::make_unique<VideoEditorWindow>(nullptr, path, std::move(project));
  window->resize(1100, 700);
  window->show();
  EXPECT_TRUE(test::waitUntil([&] { return window->findChild<QWidget*>("video-editor-preview") != nullptr; }));
  return window;
}

template <typename T>
T* child(const VideoEditorWindow& window, const char* id) {
  return window.findChild<T*>(QString::fromUtf8(id));
}

bool loaded_frame(VideoEditorWindow& window) {
  return test::waitUntil([&] { return !window.playback().current_frame().isNull(); }, std::chrono::seconds(20));
}

TEST(VideoEditorView, ARecordingLoadsThenShowsTheComposedFrame) {
  test::TempTree tree;
  const fs::path bundle = make_recording(tree, "red", 2);
  auto window = open_window(bundle);
  // Opening starts the load.
  auto* preview = child<PreviewArea>(*window, "video-editor-preview");
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return preview->isVisible(); }));
  EXPECT_EQ(window->playback().preview_load_state(), 1);
  EXPECT_EQ(preview->content(), PreviewContent::Loading);

  ASSERT_TRUE(loaded_frame(*window));
  ASSERT_TRUE(test::waitUntil([&] { return preview->content() == PreviewContent::Frame; }));
  EXPECT_EQ(window->playback().preview_load_state(), 2);
  // The recording's red fills the middle of the composed frame.
  const QImage frame = window->playback().current_frame();
  const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
  EXPECT_LT(middle.blue(), 60);
  // And the area draws it: its middle on screen is red too.
  ASSERT_TRUE(test::waitUntil([&] {
    const QImage shown = preview->grab().toImage();
    const QColor c = shown.pixelColor(preview->image_rect().center());
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  }));
}

TEST(VideoEditorView, AnUnreadableRecordingShowsTheErrorCard) {
  // Broken or stand-in files here are logged as the errors they are.
  test::AllowLoggedErrors expected_errors;
  test::TempTree tree;
  const fs::path bundle = tree / "Broken.marvokel";
  fs::create_directories(bundle);
  std::ofstream(bundle / "recording.mov") << "not a movie";
  auto window = open_window(bundle);
  ASSERT_TRUE(test::waitUntil([&] { return window->playback().preview_load_state() == 3; }, std::chrono::seconds(20)));
  auto* preview = child<PreviewArea>(*window, "video-editor-preview");
  ASSERT_TRUE(test::waitUntil([&] { return preview->content() == PreviewContent::Error; }));
  EXPECT_EQ(child<QLabel>(*window, "video-preview-message-title")->text(), "Could not read this recording");
  EXPECT_EQ(child<QLabel>(*window, "video-preview-message-detail")->text(),
            QString::fromStdString(bundle.string()));
}

TEST(VideoEditorView, PlayPauseAndSeeking) {
  test::TempTree tree;
  const fs::path bundle = make_recording(tree, "blue", 3);
  auto window = open_window(bundle);
  ASSERT_TRUE(loaded_frame(*window));
  const double duration = window->document().edited_duration();
  ASSERT_GT(duration, 2.5);

  window->playback().seek(-5);
  EXPECT_EQ(window->playback().playhead(), 0);
  window->playback().seek(1e9);
  EXPECT_DOUBLE_EQ(window->playback().playhead(), duration);

  // Play at the very end starts again from 0, and the playhead advances.
  auto* play = child<QAbstractButton>(*window, "timeline-play");
  ASSERT_NE(play, nullptr);
  window->playback().toggle_playback();
  EXPECT_TRUE(window->playback().playing());
  EXPECT_LT(window->playback().playhead(), 0.1);
  ASSERT_TRUE(test::waitUntil([&] { return window->playback().playhead() > 0.3; }));
  window->playback().toggle_playback();
  EXPECT_FALSE(window->playback().playing());
  const double paused_at = window->playback().playhead();
  EXPECT_GT(paused_at, 0.3);
  // Paused, the playhead stays put.
  QTest::qWait(150);
  EXPECT_DOUBLE_EQ(window->playback().playhead(), paused_at);

  // Playing to the end stops there.
  window->playback().seek(duration - 0.2);
  window->playback().toggle_playback();
  ASSERT_TRUE(test::waitUntil([&] { return !window->playback().playing(); }));
  EXPECT_DOUBLE_EQ(window->playback().playhead(), duration);
}

TEST(VideoEditorView, SeeksDuringARenderCoalesceToTheLatestTime) {
  test::TempTree tree;
  const fs::path bundle = make_recording(tree, "yellow", 3);
  auto window = open_window(bundle);
  ASSERT_TRUE(loaded_frame(*window));
  ASSERT_TRUE(test::waitUntil([&] { return !window->playback().frame_request_stats().in_flight; }));
  const auto before = window->playback().frame_request_stats().jobs_started;
  window->playback().seek(0.5);
  ASSERT_TRUE(window->playback().frame_request_stats().in_flight);
  window->playback().seek(1.0);
  window->playback().seek(1.5);
  window->playback().seek(2.0);
  EXPECT_EQ(window->playback().frame_request_stats().jobs_started, before + 1);
  EXPECT_EQ(window->playback().frame_request_stats().pending, 2.0);
  ASSERT_TRUE(test::waitUntil([&] {
    const auto stats = window->playback().frame_request_stats();
    return !stats.in_flight && !stats.pending;
  }));
  EXPECT_EQ(window->playback().frame_request_stats().jobs_started, before + 2);
  EXPECT_EQ(window->playback().frame_request_stats().last_job_time, 2.0);
}

TEST(VideoEditorView, KeysDriveThePlayheadZoomAndSidebar) {
  test::TempTree tree;
  const fs::path bundle = make_recording(tree, "green", 3);
  auto window = open_window(bundle);
  ASSERT_TRUE(loaded_frame(*window));
  window->activateWindow();
  window->setFocus();
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == window.get(); }));

  QTest::keyClick(window.get(), Qt::Key_Right);
  EXPECT_DOUBLE_EQ(window->playback().playhead(), 1);
  QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(window->playback().playhead(), window->document().edited_duration());
  QTest::keyClick(window.get(), Qt::Key_Home);
  EXPECT_EQ(window->playback().playhead(), 0);
  QTest::keyClick(window.get(), Qt::Key_Period);
  EXPECT_NEAR(window->playback().playhead(), 1.0 / 30.0, 1e-9);
  QTest::keyClick(window.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(window->playback().playhead(), 0);

  QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window->pixels_per_second(), 125);
  QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window->pixels_per_second(), 100);
  EXPECT_EQ(window->document().state().timeline_zoom, 100.0);

  QTest::keyClick(window.get(), Qt::Key_S);
  EXPECT_EQ(window->document().state().ui.sidebar_tab, "subtitle");
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(window->document().state().ui.sidebar_tab, "export");
  // F fits the timeline and opens the First Frame tab.
  window->set_timeline_zoom(400);
  QTest::keyClick(window.get(), Qt::Key_F);
  EXPECT_EQ(window->document().state().ui.sidebar_tab, "first-frame");
  EXPECT_LT(window->pixels_per_second(), 400);

  QTest::keyClick(window.get(), Qt::Key_Space);
  EXPECT_TRUE(window->playback().playing());
  QTest::keyClick(window.get(), Qt::Key_Space);
  EXPECT_FALSE(window->playback().playing());

  QTest::keyClick(window.get(), Qt::Key_C);
  EXPECT_TRUE(window->cut_tool());
}

TEST(VideoEditorView, SidebarToggleAndTabsStoreTheTab) {
  test::TempTree tree;
  const fs::path bundle = make_recording(tree, "gray", 1);
  auto window = open_window(bundle);
  ASSERT_EQ(window->findChildren<QAbstractButton*>("video-toggle-sidebar").size(), 2);
  ASSERT_TRUE(test::waitUntil([&] { return child<QWidget>(*window, "video-tab-export") != nullptr; }));
  EXPECT_TRUE(window->document().state().ui.sidebar_open);

  child<QAbstractButton>(*window, "video-tab-audio")->click();
  EXPECT_EQ(window->document().state().ui.sidebar_tab, "audio");
  ASSERT_TRUE(test::waitUntil([&] {
    return child<QAbstractButton>(*window, "video-tab-audio")->property("selected").toBool();
  }));

  // Closing through the title bar; then a tab click opens it again on that tab.
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>("video-toggle-sidebar")) {
    if (b->isVisible()) {
      b->click();
      break;
    }
  }
  EXPECT_FALSE(window->document().state().ui.sidebar_open);
  ASSERT_TRUE(test::waitUntil([&] {
    return !child<QAbstractButton>(*window, "video-tab-audio")->property("selected").toBool();
  }));
  child<QAbstractButton>(*window, "video-tab-export")->click();
  EXPECT_TRUE(window->document().state().ui.sidebar_open);
  EXPECT_EQ(window->document().state().ui.sidebar_tab, "export");
}

TEST(VideoEditorView, TitleBarTexts) {
  auto empty = open_window(std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>(*empty, "video-title") != nullptr; }));
  EXPECT_EQ(child<QLabel>(*empty, "video-title")->text(), "Untitled");
  EXPECT_TRUE(child<QWidget>(*empty, "video-project-path")->isHidden());
  EXPECT_FALSE(child<QWidget>(*empty, "video-undo")->isEnabled());
  EXPECT_FALSE(child<QWidget>(*empty, "video-redo")->isEnabled());
  const auto* undo_tip = tooltip::hover_tooltip_of(child<QWidget>(*empty, "video-undo"));
  ASSERT_NE(undo_tip, nullptr);
  EXPECT_TRUE(undo_tip->text().startsWith("Undo ("));
  empty.reset();

  test::TempTree tree;
  const fs::path bundle = make_recording(tree, "white", 1);
  auto window = open_window(bundle);
  ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>(*window, "video-title") != nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>(*window, "video-title")->text() == "Clip"; }));
  EXPECT_FALSE(child<QWidget>(*window, "video-project-path")->isHidden());
  // One edit enables Undo only.
  window->document().set_cursor_enabled(false);
  ASSERT_TRUE(test::waitUntil([&] { return child<QWidget>(*window, "video-undo")->isEnabled(); }));
  EXPECT_FALSE(child<QWidget>(*window, "video-redo")->isEnabled());
}

}  // namespace
}  // namespace marvokel::video_editor
