// Every exported frame and the sound heard with it, found in the source: the
// sources show their frame numbers and sound a rising chirp, so whatever an
// edit cuts, moves or re-times, each frame of the export says which source
// frame it is and the pitch under it says which instant of the source's sound
// plays there. Kinds of movie users bring, times the edits users make, all
// through the live window and its Export button.
#include <cctype>

#include "ExportWindowFixture.h"
#include "support/ChirpCounter.h"

namespace marvokel::video_editor::window_test {
namespace {

constexpr double kSourceSeconds = 8;

struct SourceKind {
  const char* name;  // the file name
  int frame_rate;
  int sample_rate;
  const char* layout;
  const char* video;  // ffmpeg's codec arguments
  const char* audio;
  double sound_delay = 0;          // the sound starts this much after the picture
  const char* second_sound = "";   // a second audio track
};

void PrintTo(const SourceKind& kind, std::ostream* out) { *out << kind.name; }

// Where every clip starts and ends on the output timeline.
std::vector<double> clip_boundaries(const model::VideoEditorState& state) {
  std::vector<double> times{0};
  for (const model::Segment& clip : state.segments) times.push_back(times.back() + clip.output_duration().first);
  return times;
}

// The export holds, frame by frame, the source frames the edit puts there,
// and under each frame the sound recorded with it, within one frame interval
// of the export; as many frames as the edit lasts.
::testing::AssertionResult export_holds_source(const fs::path& movie, const model::VideoEditorState& state,
                                               double edit_seconds, const SourceKind& kind) {
  const double frame = 1.0 / kind.frame_rate;
  const std::vector<test::CountedFrame> frames = test::counted_frames(movie);
  const auto expected_frames = static_cast<std::size_t>(std::llround(edit_seconds * kind.frame_rate));
  if (frames.size() != expected_frames)
    return ::testing::AssertionFailure() << frames.size() << " frames for an edit of " << edit_seconds << " s ("
                                         << expected_frames << " frames)";
  const test::StreamDurations durations = test::stream_durations(movie);
  if (std::abs(durations.audio - durations.video) > frame)
    return ::testing::AssertionFailure() << "sound lasts " << durations.audio << " s, the picture " << durations.video;

  const std::vector<float> sound = test::mono_sound(movie);
  const std::vector<double> boundaries = clip_boundaries(state);
  std::size_t silent = 0, heard = 0;
  for (const test::CountedFrame& shown : frames) {
    const auto source = source_time_at(state, shown.time);
    if (!source) return ::testing::AssertionFailure() << "a frame at " << shown.time << " s past the edit's end";
    // The frame shown is the latest source frame at that source time.
    const double expected = std::floor(*source * kind.frame_rate + 1e-6);
    if (!shown.number || std::abs(*shown.number - expected) > 1)
      return ::testing::AssertionFailure()
             << "the frame at " << shown.time << " s shows "
             << (shown.number ? std::to_string(*shown.number) : std::string("no number")) << " where the edit shows "
             << expected;

    const double middle = shown.time + frame / 2;
    // A listening window that spans a cut hears two places at once.
    if (std::ranges::any_of(boundaries, [&](double b) { return std::abs(b - middle) < 0.03; })) continue;
    const double picture_time = *source_time_at(state, middle);
    const double sound_time = picture_time - kind.sound_delay;
    // Within a listening window of either end of the source's sound it may be
    // heard or not.
    const bool sounds = sound_time > 0.03 && sound_time < kSourceSeconds - 0.03;
    const bool quiet = sound_time < -0.03 || sound_time > kSourceSeconds + 0.03;
    const auto chirp = test::chirp_time_at(sound, middle);
    if (!chirp) {
      if (sounds) ++silent;
      continue;
    }
    if (quiet) return ::testing::AssertionFailure() << "sound at " << middle << " s where the source has none";
    if (!sounds) continue;
    ++heard;
    if (std::abs(*chirp - sound_time) > frame)
      return ::testing::AssertionFailure()
             << "under frame " << *shown.number << " at " << shown.time << " s plays the sound of "
             << *chirp + kind.sound_delay << " s of the source, the picture is of " << picture_time << " s";
  }
  // A window may fall quiet where the time stretch joins two grains.
  if (heard == 0 || silent * 20 > heard)
    return ::testing::AssertionFailure() << silent << " frames silent and " << heard << " heard";
  return ::testing::AssertionSuccess();
}

class ExportFidelity : public ExportWindowTest, public ::testing::WithParamInterface<SourceKind> {
 protected:
  // Back to the opened state, with Ctrl+Z as a user undoes.
  void undo_all(const model::VideoEditorState& opened) {
    for (int i = 0; i < 12 && (window->state().segments != opened.segments ||
                                window->state().music_tracks != opened.music_tracks);
         ++i) {
      QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
      settle();
    }
    ASSERT_EQ(window->state().segments, opened.segments);
    ASSERT_EQ(window->state().music_tracks, opened.music_tracks);
  }

  void drag_clip_start(std::size_t index, double to) {
    const model::Segment clip = window->state().segments.at(index);
    QWidget* handle = find(window, QString::fromStdString("clip-handle-" + clip.id + "-start"));
    ASSERT_NE(handle, nullptr);
    double start = 0;
    for (std::size_t i = 0; i < index; ++i) start += window->state().segments[i].output_duration().first;
    QTest::mousePress(handle, Qt::LeftButton, {}, timeline_point(*window, handle, "video", start + 0.02));
    QTest::mouseMove(handle, timeline_point(*window, handle, "video", (start + to) / 2));
    QTest::mouseMove(handle, timeline_point(*window, handle, "video", to));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, timeline_point(*window, handle, "video", to));
    settle();
  }

  // Selects the clip under output time t (a click on a selected clip lets it go).
  void select_clip_at(double t) {
    ASSERT_NO_FATAL_FAILURE(click_timeline(t));
    if (!window->selected_segment_index()) {
      ASSERT_NO_FATAL_FAILURE(click_timeline(t));
    }
    ASSERT_TRUE(window->selected_segment_index());
  }
};

TEST_P(ExportFidelity, EveryFrameAndItsSoundComeFromTheSourceThroughEveryEdit) {
  const SourceKind& kind = GetParam();
  const fs::path movie = tree / kind.name;
  ASSERT_TRUE(test::make_counter_chirp_movie(movie, kind.frame_rate, kind.sample_rate, kind.layout, kind.video,
                                             kind.audio, kSourceSeconds, kind.sound_delay, kind.second_sound));
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kind.frame_rate));
  const model::VideoEditorState opened = window->state();
  const std::string stem = fs::path(kind.name).stem().string();

  struct Edit {
    const char* name;
    std::function<void()> make;
  };
  const Edit edits[] = {
      {"none", [] {}},
      {"first piece deleted",
       [&] {
         cut_at(2.3);
         select_clip_at(1.0);
         click(shown("timeline-delete-segment"));
         ASSERT_TRUE(test::run_until([&] { return window->state().segments.size() == 1; }));
       }},
      {"left edge trimmed", [&] { drag_clip_start(0, 2.47); }},
      {"middle cut out", [&] { cut_out(3.5, 5.5); }},
      {"half speed",
       [&] {
         select_clip_at(1.0);
         press_times("timeline-speed-down", 2);  // 0.75, 0.5
         ASSERT_EQ(window->state().segments[0].speed.value_or(1), 0.5);
       }},
      {"double speed",
       [&] {
         select_clip_at(1.0);
         press_times("timeline-speed-up", 3);  // 1.25, 1.5, 2
         ASSERT_EQ(window->state().segments[0].speed.value_or(1), 2.0);
       }},
      {"later piece moved first",
       [&] {
         cut_at(3.0);
         select_clip_at(5.0);
         QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
         settle();
         ASSERT_NEAR(window->state().segments[0].original_start, 3.0, 0.05);
       }},
  };
  int made = 0;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    ASSERT_NO_FATAL_FAILURE(edit.make());
    const fs::path out = export_movie(stem + "-" + std::to_string(++made) + ".mp4");
    EXPECT_TRUE(export_holds_source(out, window->state(), window->edited_duration(), kind));
    ASSERT_NO_FATAL_FAILURE(undo_all(opened));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ExportFidelity,
    ::testing::Values(
        SourceKind{"h264-aac.mp4", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
        SourceKind{"hevc-aac.mp4", 30, 48000, "stereo", "-c:v libx265 -pix_fmt yuv420p -x265-params log-level=none",
                   "-c:a aac"},
        SourceKind{"vp9-opus.webm", 30, 48000, "stereo",
                   "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p", "-c:a libopus"},
        SourceKind{"h264-aac.mkv", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
        SourceKind{"sound-late.mp4", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", 0.5},
        SourceKind{"sound-early.mkv", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", -0.5},
        SourceKind{"surround-5.1.mov", 30, 48000, "5.1", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
        SourceKind{"rate-44k.mp4", 30, 44100, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
        SourceKind{"two-tracks.mp4", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", 0,
                   "sine=frequency=2000:sample_rate=48000:duration=8,volume=2"}),
    [](const ::testing::TestParamInfo<SourceKind>& info) {
      std::string name = info.param.name;
      std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

}  // namespace
}  // namespace marvokel::video_editor::window_test
