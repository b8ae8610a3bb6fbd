// The export through the live editor window: beep-and-flash movies of several
// kinds opened as a user opens them, edited with real clicks on the timeline
// and exported with the Export panel's button. ffprobe and the beeps and
// flashes read back from each file tell whether its sound lasts as long as
// its picture and stays with it.
#include <cctype>

#include "ExportWindowFixture.h"

namespace marvokel::video_editor::window_test {
namespace {

// A kind of movie users bring: container, codecs, frame and sample rate,
// channel layout.
struct MovieKind {
  const char* name;  // the file name
  int frame_rate;
  int sample_rate;
  const char* layout;
  const char* video;  // ffmpeg's codec arguments
  const char* audio;
};

void PrintTo(const MovieKind& kind, std::ostream* out) { *out << kind.name; }

class ExportedMovieKinds : public ExportWindowTest, public ::testing::WithParamInterface<MovieKind> {};

TEST_P(ExportedMovieKinds, KeepTheirSoundToTheEndAsTheyAreAndEdited) {
  const MovieKind& kind = GetParam();
  const fs::path movie = tree / kind.name;
  ASSERT_TRUE(test::make_beep_flash_movie(movie, kind.frame_rate, kind.sample_rate, kind.layout, kind.video,
                                          kind.audio));
  const SourceMarks source = marks_of(movie);
  ASSERT_EQ(source.flashes.size(), 6u);
  ASSERT_EQ(source.beeps.size(), 6u);
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kind.frame_rate));
  const std::string stem = fs::path(kind.name).stem().string();
  const fs::path out = export_movie(stem + "-exported.mp4");
  EXPECT_TRUE(export_follows_edit(out, window->document().state(), window->document().edited_duration(), kind.frame_rate, source));

  // Trimmed to 5.5 s, the middle from 2.5 s to 4 s cut out, the first part
  // faster and the last slower: every way the sound is cut and stretched.
  drag_clip_end(0, 5.5);
  ASSERT_NEAR(window->document().state().segments[0].original_end, 5.5, 0.02);
  ASSERT_NO_FATAL_FAILURE(cut_out(2.5, 4.0));
  click_timeline(0.5);
  press_times("timeline-speed-up", 2);  // 1.25, 1.5
  ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 1.5);
  click_timeline(2.5 / 1.5 + 0.5);
  press_times("timeline-speed-down", 1);  // 0.75
  ASSERT_EQ(window->document().state().segments[1].speed.value_or(1), 0.75);
  ASSERT_NEAR(window->document().edited_duration(), 2.5 / 1.5 + 1.5 / 0.75, 0.05);
  const fs::path edited = export_movie(stem + "-edited.mp4");
  EXPECT_TRUE(export_follows_edit(edited, window->document().state(), window->document().edited_duration(), kind.frame_rate, source));
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ExportedMovieKinds,
    ::testing::Values(
        MovieKind{"h264-30fps-48k-stereo.mp4", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
        MovieKind{"hevc-60fps-44k-5.1.mp4", 60, 44100, "5.1",
                  "-c:v libx265 -pix_fmt yuv420p -x265-params log-level=none", "-c:a aac"},
        MovieKind{"vp9-30fps-44k-stereo.webm", 30, 44100, "stereo",
                  "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p", "-c:a libvorbis"},
        MovieKind{"h264-60fps-48k-5.1.mov", 60, 48000, "5.1", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"}),
    [](const ::testing::TestParamInfo<MovieKind>& info) {
      std::string name = info.param.name;
      std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

TEST_F(ExportWindowTest, CutsTrimsAndSpeedsKeepTheSoundWithThePicture) {
  const fs::path movie = tree / "beeps.mp4";
  ASSERT_TRUE(test::make_beep_flash_movie(movie, 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"));
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), "60 FPS");
  int exported = 0;
  const auto export_and_check = [&] {
    const fs::path out = export_movie("edit-" + std::to_string(++exported) + ".mp4");
    return export_follows_edit(out, window->document().state(), window->document().edited_duration(), 60);
  };

  // The end trimmed to 5.5 s: still the recording's own frames from its start.
  drag_clip_end(0, 5.5);
  ASSERT_NEAR(window->document().state().segments[0].original_end, 5.5, 0.02);
  EXPECT_TRUE(export_and_check());

  // A wallpaper around the picture: every frame is drawn.
  show_tab("wallpaper");
  click(shown(QString::number(2000)));  // the first built-in wallpaper
  ASSERT_TRUE(window->document().state().wallpaper.enabled);
  EXPECT_TRUE(export_and_check());

  // Cut at 2.5 s and 5 s and delete the middle clip: the picture and the
  // sound of 5 s follow at 2.5 s.
  ASSERT_NO_FATAL_FAILURE(cut_out(2.5, 5.0));
  ASSERT_NEAR(window->document().edited_duration(), 3.0, 0.02);
  EXPECT_TRUE(export_and_check());

  // The first clip twice as fast (1, 1.25, 1.5, 2): its flashes every half second.
  click_timeline(0.5);
  press_times("timeline-speed-up", 3);
  ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 2.0);
  ASSERT_NEAR(window->document().edited_duration(), 1.75, 0.05);
  EXPECT_TRUE(export_and_check());

  // Its end trimmed back to 1.6 s of the recording, then half as fast.
  drag_clip_end(0, 0.8);
  ASSERT_NEAR(window->document().state().segments[0].original_end, 1.6, 0.05);
  press_times("timeline-speed-down", 5);  // 1.5, 1.25, 1, 0.75, 0.5
  ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 0.5);
  EXPECT_TRUE(export_and_check());
}

TEST_F(ExportWindowTest, AGifLastsAsLongAsTheEdit) {
  const fs::path movie = tree / "beeps.mp4";
  ASSERT_TRUE(test::make_beep_flash_movie(movie, 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", 4));
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-format"), "GIF");
  for (const char* rate : {"30 FPS", "24 FPS"}) {
    SCOPED_TRACE(rate);
    choose(shown<QComboBox>("export-frame-rate"), rate);
    const fs::path out = export_movie(std::string("clip-") + rate[0] + rate[1] + ".gif");
    const test::StreamDurations durations = test::stream_durations(out);
    EXPECT_NEAR(durations.file, window->document().edited_duration(), 0.005);
    EXPECT_EQ(test::flash_times(out).size(), 4u);
  }

  // Trimmed to 3.5 s, the middle from 1.5 s to 2.5 s cut out and the first
  // part twice as fast: the GIF ends with the edit and flashes where it does.
  drag_clip_end(0, 3.5);
  ASSERT_NEAR(window->document().state().segments[0].original_end, 3.5, 0.05);
  ASSERT_NO_FATAL_FAILURE(cut_out(1.5, 2.5));
  click_timeline(0.5);
  press_times("timeline-speed-up", 3);  // 1.25, 1.5, 2
  ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 2.0);
  ASSERT_NEAR(window->document().edited_duration(), 1.75, 0.05);
  const fs::path out = export_movie("clip-edited.gif");
  EXPECT_NEAR(test::stream_durations(out).file, window->document().edited_duration(), 0.005);
  EXPECT_TRUE(same_times("flashes", test::flash_times(out),
                         flashes_of_edit(window->document().state(), made_clip_marks(4).flashes), 1.0 / 24 + 0.01));
}

}  // namespace
}  // namespace marvokel::video_editor::window_test
