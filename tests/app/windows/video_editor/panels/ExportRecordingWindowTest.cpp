// The export of a recording the built daemon made on the test desktop while a
// beep-and-flash clip played on screen and into the sound output: the movie,
// its system audio and its side files, opened in the live editor window as
// the app opens a recording, edited and exported with real clicks. Whatever
// offset the recording holds between a flash and its beep, the export keeps,
// to its last second.
#include "ExportWindowFixture.h"
#include "app/video/project/ProjectPaths.h"
#include "support/RecordedBundle.h"
#include "support/TestDesktop.h"

namespace marvokel::video_editor::window_test {
namespace {

class ExportRecordingTest : public ExportWindowTest {
 protected:
  // Records `seconds` while the clip plays (a flash a second), reads the
  // movie's frames, where it flashes and where the system audio beeps, and
  // opens the editor on it.
  void open_beep_flash_recording(double seconds = 6.0) {
    fs::path recording;
    {
      test::BeepFlashPlayer player;
      ASSERT_TRUE(test::waitUntil(
          [] { return test::runXdotool({"search", "--onlyvisible", "--class", "ffplay"}).code == 0; }, 20s))
          << "the player shows";
      ASSERT_TRUE(player.running());
      recording = test::recordBundle(tree / "recordings", "Beeps", seconds);
    }
    ASSERT_FALSE(recording.empty());
    ASSERT_TRUE(fs::exists(recording / "cursor.json"));
    source.frames = test::lit_frames(project::recording_path(recording));
    source.flashes = test::flash_times(source.frames);
    source.beeps = test::sound_marks(project::system_audio_path(recording)).onsets;
    ASSERT_GE(source.flashes.size(), 4u) << "the recording shows the flashes";
    ASSERT_GE(source.beeps.size(), 4u) << "the recording holds the beeps";
    open(recording);
  }

  ::testing::AssertionResult export_and_check() {
    const fs::path out = export_movie("recording-" + std::to_string(++exported) + ".mp4");
    return export_follows_edit(out, window->document().state(), window->document().edited_duration(), 30, source);
  }

  SourceMarks source;
  int exported = 0;
};

TEST_F(ExportRecordingTest, AsRecordedAndWithoutItsCursor) {
  ASSERT_NO_FATAL_FAILURE(open_beep_flash_recording());
  // As recorded, with its cursor drawn.
  EXPECT_TRUE(export_and_check());

  // Without the cursor: nothing is drawn on the recorded frames.
  show_tab("cursor");
  click(shown("panel-toggle-Cursor Overlay"));
  ASSERT_FALSE(window->document().state().cursor_style.enabled);
  EXPECT_TRUE(export_and_check());
}

TEST_F(ExportRecordingTest, CutSlowedSpedUpAndTrimmed) {
  // Longer: a loaded machine starts the recorder late, and six seconds then
  // held only four flashes.
  ASSERT_NO_FATAL_FAILURE(open_beep_flash_recording(7.5));
  ASSERT_GE(source.flashes.size(), 5u) << "the recording shows a flash to trim off after the cut";
  // A cut out of the middle, both ends halfway between two of the flashes
  // the recording holds (a cut into one would start a flash of its own; a
  // loaded recorder does not keep them a second apart).
  const auto between = [&](std::size_t k) { return (source.flashes[k] + source.flashes[k + 1]) / 2; };
  const double from = between(1);
  const double to = between(2);
  ASSERT_NO_FATAL_FAILURE(cut_out(from, to));
  EXPECT_TRUE(export_and_check());

  // The first part half as fast.
  click_timeline(0.5);
  press_times("timeline-speed-down", 2);
  ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 0.5);
  EXPECT_TRUE(export_and_check());

  // Then twice as fast (0.75, 1, 1.25, 1.5, 2); the clip is still chosen.
  press_times("timeline-speed-up", 5);
  ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 2.0);
  EXPECT_TRUE(export_and_check());

  // The last part's end trimmed back to halfway between its last two
  // flashes.
  const double first = window->document().state().segments[0].output_duration().first;
  const double end = between(source.flashes.size() - 2);
  drag_clip_end(1, first + (end - to));
  ASSERT_NEAR(window->document().state().segments[1].original_end, end, 0.05);
  EXPECT_TRUE(export_and_check());
}

}  // namespace
}  // namespace marvokel::video_editor::window_test
