// The edit sequence, undo and redo, gestures and the autosave around it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "app/windows/video_editor/model/StateFile.h"
#include "common/json/Json.h"
#include "support/QtWait.h"
#include "app/windows/video_editor/EditorFixture.h"

namespace marvokel::video_editor {
namespace {

using marvokel::test::run_until;
using test_support::clip;
using test_support::EditorFixture;
using test_support::music;
using test_support::zoom;

TEST(EditCore, UnchangedEditRecordsNothing) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().set_camera_visible(w.document().state().camera_style.visible);
  w.document().set_cursor_color(std::nullopt);
  w.document().remove_track_item(TrackKind::Zoom, "no such item");
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().revision(), 0u);
}

TEST(EditCore, ChangeUndoRedoAndRedoEmptiedByANewEdit) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  const auto original = w.document().state();
  w.document().set_cursor_enabled(false);
  ASSERT_EQ(w.document().undo_stack().size(), 1u);
  EXPECT_EQ(w.document().undo_stack().back(), original);
  EXPECT_EQ(w.document().revision(), 1u);

  w.document().undo();
  EXPECT_EQ(w.document().state(), original);
  EXPECT_EQ(w.document().redo_stack().size(), 1u);
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().revision(), 2u);  // undo is saved too

  w.document().redo();
  EXPECT_FALSE(w.document().state().cursor_style.enabled);
  EXPECT_TRUE(w.document().redo_stack().empty());

  w.document().undo();
  w.document().set_camera_mirrored(false);
  EXPECT_TRUE(w.document().redo_stack().empty());
  EXPECT_EQ(w.document().undo_stack().size(), 1u);

  w.document().undo();
  w.document().undo();  // an empty stack does nothing
  EXPECT_EQ(w.document().state(), original);
}

TEST(EditCore, UndoStackKeepsTheNewestHundred) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  for (int i = 1; i <= 101; ++i) w.document().set_cursor_size(static_cast<float>(i), 1);
  ASSERT_EQ(w.document().undo_stack().size(), VideoEditorDocument::kUndoLimit);
  EXPECT_EQ(w.document().undo_stack().front().cursor_style.size, 1);  // the entry from before the first edit is gone
  EXPECT_EQ(w.document().undo_stack().back().cursor_style.size, 100);
  for (int i = 0; i < 100; ++i) w.document().undo();
  EXPECT_EQ(w.document().state().cursor_style.size, 1);
  EXPECT_EQ(w.document().undo_stack().size() + w.document().redo_stack().size(), 100u);
}

TEST(EditCore, ExportSettingsAreNeitherRecordedNorUndone) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().set_cursor_enabled(false);
  w.document().set_export_format("gif");
  EXPECT_EQ(w.document().undo_stack().size(), 1u);
  EXPECT_EQ(w.document().revision(), 2u);
  const auto gif = w.document().state().export_settings;
  EXPECT_EQ(gif.format, "gif");
  const auto preset = model::ExportSettings::preset_for_format("gif");
  EXPECT_EQ(gif.resolution, preset.resolution);
  EXPECT_EQ(gif.quality_preset, preset.quality_preset);
  EXPECT_EQ(gif.frame_rate, preset.frame_rate);

  w.document().undo();
  EXPECT_TRUE(w.document().state().cursor_style.enabled);
  EXPECT_EQ(w.document().state().export_settings, gif);
  w.document().redo();
  EXPECT_EQ(w.document().state().export_settings, gif);

  // The same value again is no change: no revision.
  w.document().set_export_format("gif");
  w.document().set_export_frame_rate(std::nullopt);
  EXPECT_EQ(w.document().revision(), 4u);
}

TEST(EditCore, GestureIsOneUndoEntry) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  const auto original = w.document().state();
  w.document().begin_gesture();
  for (int i = 1; i <= 50; ++i) w.document().set_cursor_smoothing(static_cast<float>(i) / 200, 0);  // ends at 0.25
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().revision(), 0u);
  w.document().end_gesture();
  ASSERT_EQ(w.document().undo_stack().size(), 1u);
  EXPECT_EQ(w.document().revision(), 1u);
  EXPECT_FALSE(w.document().gesture_active());
  w.document().undo();
  EXPECT_EQ(w.document().state(), original);
}

TEST(EditCore, GestureEndingWhereItBeganRecordsNothing) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().set_cursor_enabled(false);
  w.document().undo();
  w.document().begin_gesture();
  w.document().set_cursor_size(150, 1);
  w.document().set_cursor_size(100, 1);
  w.document().end_gesture();
  w.document().end_gesture();  // nothing held: nothing happens
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().redo_stack().size(), 1u);  // not cleared
  EXPECT_EQ(w.document().revision(), 2u);
}

TEST(EditCore, ShorterTimelineClampsTracksButNotMusic) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  state.zoom_segments = {zoom("keep", 3, 6), zoom("sliver", 3.95, 5), zoom("early", 1, 2)};
  state.camera_segments = {{"cam", 2, 6}};
  model::DrawingSegment d;
  d.id = "draw";
  d.start_time = 3.8;
  d.end_time = 5;
  state.drawing_segments = {d};
  state.music_tracks = {music("m", "song.mp3", 0, 9)};
  auto& w = f.open(state);
  EXPECT_FALSE(w.document().camera_track_edited());

  w.document().remove_track_item(TrackKind::Clips, "b");  // 10 s become 4 s
  EXPECT_DOUBLE_EQ(w.document().edited_duration(), 4);
  const auto& zooms = w.document().state().zoom_segments;
  ASSERT_EQ(zooms.size(), 2u);
  EXPECT_EQ(zooms[0].id, "keep");
  EXPECT_EQ(zooms[0].end_time, 4);
  EXPECT_EQ(zooms[1].id, "early");
  ASSERT_EQ(w.document().state().camera_segments.size(), 1u);
  EXPECT_EQ(w.document().state().camera_segments[0].end_time, 4);
  EXPECT_TRUE(w.document().camera_track_edited());
  EXPECT_TRUE(w.document().state().drawing_segments.empty());
  EXPECT_EQ(w.document().state().music_tracks[0].end_time, 9);

  w.document().undo();
  EXPECT_EQ(w.document().state().zoom_segments.size(), 3u);
  EXPECT_TRUE(w.document().camera_track_edited());  // never set back
}

TEST(EditCore, FirstFrameStillAddsOneFrame) {
  struct Case {
    const char* frame_rate;
    bool enabled;
    bool image;
    double added;
  } cases[] = {
      {"30", true, true, 1.0 / 30}, {"60", true, true, 1.0 / 60}, {"abc", true, true, 1.0},
      {"0", true, true, 1.0},       {"30 ", true, true, 1.0},     {"30", false, true, 0},
      {"30", true, false, 0},
  };
  for (const auto& c : cases) {
    model::VideoEditorState state = EditorFixture::two_clips();
    state.export_settings.frame_rate = c.frame_rate;
    state.first_frame.enabled = c.enabled;
    if (c.image) state.first_frame.image_data = "data:image/png;base64,AA==";
    EXPECT_DOUBLE_EQ(model::VideoEditorState::first_frame_duration(state), c.added) << c.frame_rate;
    EXPECT_DOUBLE_EQ(model::VideoEditorState::edited_duration_of(state), 10 + c.added) << c.frame_rate;
  }
}

TEST(Autosave, BurstWritesOnceAfterTheLastEdit) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  // The second edit halfway through the first one's delay. Its timer is set
  // before the first edit's, so it falls due first and runs first however
  // late a busy machine comes round to either: the second edit always lands
  // while the first one's timer still runs.
  bool nothing_written_before_second = false;
  QElapsedTimer since_last;
  QTimer::singleShot(EditorFixture::kAutosave / 2, Qt::PreciseTimer, &w, [&] {
    nothing_written_before_second = !std::filesystem::exists(f.state_file()) && w.document().saved_revision() == 0;
    since_last.start();
    w.document().set_cursor_size(130, 1);
  });
  w.document().set_cursor_size(120, 1);
  ASSERT_TRUE(run_until([&] { return std::filesystem::exists(f.state_file()); }));
  ASSERT_TRUE(nothing_written_before_second);
  // The first timer found a newer revision and wrote nothing: the one write
  // came a whole delay after the last edit.
  EXPECT_GE(since_last.elapsed(), EditorFixture::kAutosave.count());
  EXPECT_EQ(w.document().saved_revision(), 2u);
  const auto saved = model::load_state(f.bundle);
  EXPECT_EQ(saved.state.cursor_style.size, 130);
  EXPECT_EQ(saved.state.saved_at, w.document().state().saved_at);
  EXPECT_FALSE(w.document().state().saved_at.empty());
  EXPECT_FALSE(saved.had_camera_segments);  // no camera edit: the key stays out
  EXPECT_TRUE(w.document().save_if_changed());         // clean now
}

TEST(Autosave, KeepsTheCameraKeyOfALoadedProject) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips(), true, /*camera_track=*/true);
  w.document().set_cursor_size(120, 1);
  ASSERT_TRUE(run_until([&] { return w.document().saved_revision() == 1; }));
  EXPECT_TRUE(model::load_state(f.bundle).had_camera_segments);
}

TEST(Autosave, WithoutARecordingNothingIsCountedOrSaved) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips(), /*with_path=*/false);
  w.document().set_cursor_size(120, 1);
  w.show_sidebar_tab(SidebarTab::Zoom);
  EXPECT_EQ(w.document().revision(), 0u);
  EXPECT_EQ(w.document().undo_stack().size(), 1u);
  EXPECT_TRUE(w.document().save_if_changed());
}

TEST(Autosave, TeardownWritesWhatTheTimerHasNot) {
  EditorFixture f;
  f.open(EditorFixture::two_clips()).document().set_cursor_size(140, 1);
  f.window.reset();
  EXPECT_EQ(model::load_state(f.bundle).state.cursor_style.size, 140);

  // A clean window writes nothing.
  std::filesystem::remove(f.state_file());
  f.open(EditorFixture::two_clips());
  f.window.reset();
  EXPECT_FALSE(std::filesystem::exists(f.state_file()));
}

TEST(Autosave, HeldGestureThatChangedTheStateIsWritten) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().begin_gesture();
  w.document().set_cursor_size(160, 1);
  EXPECT_EQ(w.document().revision(), w.document().saved_revision());
  ASSERT_TRUE(w.document().save_if_changed());
  EXPECT_EQ(model::load_state(f.bundle).state.cursor_style.size, 160);
  w.document().end_gesture();  // the written time is no edit of its own
  EXPECT_EQ(w.document().undo_stack().size(), 1u);
}

TEST(Autosave, FailedWriteKeepsTheWindowDirty) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  std::filesystem::remove_all(f.bundle);  // the bundle went away
  w.document().set_cursor_size(120, 1);
  EXPECT_FALSE(w.document().save_if_changed());
  EXPECT_EQ(w.document().saved_revision(), 0u);
  EXPECT_EQ(w.document().state().cursor_style.size, 120);  // no edit is lost
  std::filesystem::create_directories(f.bundle);
  EXPECT_TRUE(w.document().save_if_changed());
  EXPECT_EQ(w.document().saved_revision(), 1u);
}

}  // namespace
}  // namespace marvokel::video_editor
