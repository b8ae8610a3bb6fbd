// Every exported frame and the sound heard with it, found in the source: the
// sources show their frame numbers and sound a rising chirp, so whatever an
// edit cuts, moves or re-times, each frame of the export says which source
// frame it is and the pitch under it says which instant of the source's sound
// plays there. Kinds of movie users bring, times the edits users make, all
// through the live window and its Export button.
#include <array>
#include <cctype>
#include <tuple>

#include "ExportWindowFixture.h"
#include "app/video/preview_audio/PreviewAudio.h"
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
  // A recording bundle as the daemon writes one: the picture alone in
  // recording.mov, the chirp in system.m4a and the higher chirp in mic.m4a.
  bool bundle = false;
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
  // Every frame interval the edit starts in is a frame.
  const auto expected_frames = static_cast<std::size_t>(std::ceil(edit_seconds * kind.frame_rate - 1e-6));
  if (frames.size() != expected_frames)
    return ::testing::AssertionFailure() << frames.size() << " frames for an edit of " << edit_seconds << " s ("
                                         << expected_frames << " frames)";
  const test::StreamDurations durations = test::stream_durations(movie);
  if (std::abs(durations.audio - durations.video) > frame)
    return ::testing::AssertionFailure() << "sound lasts " << durations.audio << " s, the picture " << durations.video;

  const std::vector<float> sound = test::mono_sound(movie);
  const std::vector<double> boundaries = clip_boundaries(state);
  std::vector<double> chirps{test::kChirpFrom};
  if (kind.bundle) chirps.push_back(test::kHighChirpFrom);
  for (const double from : chirps) {
  std::size_t silent = 0, heard = 0;
  for (const test::CountedFrame& shown : frames) {
    const auto source = source_time_at(state, shown.time);
    if (!source) return ::testing::AssertionFailure() << "a frame at " << shown.time << " s past the edit's end";
    // The frame shown is the latest source frame at that source time; the
    // last one stays while a longer sound plays on.
    const double expected =
        std::min(std::floor(*source * kind.frame_rate + 1e-6), kSourceSeconds * kind.frame_rate - 1);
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
    const auto chirp = test::chirp_time_at(sound, middle, from);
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
             << *chirp + kind.sound_delay << " s of the source (chirp from " << from << " Hz), the picture is of "
             << picture_time << " s";
  }
  // A window may fall quiet where the time stretch joins two grains.
  if (heard == 0 || silent * 20 > heard)
    return ::testing::AssertionFailure() << silent << " frames silent and " << heard << " heard (chirp from " << from
                                         << " Hz)";
  }
  return ::testing::AssertionSuccess();
}

// What the editor's preview plays for the edit: every prepared source of its
// audio player at its place and volume, summed to 48 kHz mono.
std::vector<float> preview_mix(const preview_audio::PreviewAudio& player, double seconds) {
  std::vector<float> mix(static_cast<std::size_t>(seconds * 48000) + 1);
  if (!player.output) return mix;
  for (const preview_audio::ScheduledSink& sink : player.output->sinks) {
    const preview_audio::ScheduledSource& source = sink.source;
    if (!source.buffer || source.end <= source.start) continue;
    std::vector<std::int16_t> samples(source.end - source.start);
    source.buffer->read(source.start, samples);
    const float volume = sink.sink ? sink.sink->volume() : 1.0f;
    for (std::size_t j = 0; j + 1 < samples.size(); j += 2) {
      const std::size_t frame = (source.lead + j) / 2;
      if (frame >= mix.size()) break;
      mix[frame] += volume * (static_cast<float>(samples[j]) + static_cast<float>(samples[j + 1])) / 2 / 32768.0f;
    }
  }
  return mix;
}

// The preview and the export play the same sound at each frame of the
// export: the same instant of the source's sound, within a frame.
::testing::AssertionResult preview_sounds_as_export(const std::vector<float>& preview, const fs::path& movie,
                                                    const model::VideoEditorState& state, const SourceKind& kind) {
  const double frame = 1.0 / kind.frame_rate;
  const std::vector<float> exported = test::mono_sound(movie);
  const std::vector<double> boundaries = clip_boundaries(state);
  std::vector<double> chirps{test::kChirpFrom};
  if (kind.bundle) chirps.push_back(test::kHighChirpFrom);
  const double length = test::stream_durations(movie).video;
  for (const double from : chirps) {
    std::size_t compared = 0, apart = 0;
    for (double t = frame / 2; t < length - 0.03; t += frame) {
      if (std::ranges::any_of(boundaries, [&](double b) { return std::abs(b - t) < 0.03; })) continue;
      const auto in_preview = test::chirp_time_at(preview, t, from);
      const auto in_export = test::chirp_time_at(exported, t, from);
      if (!in_preview && !in_export) continue;
      ++compared;
      if (!in_preview || !in_export) {
        ++apart;
        continue;
      }
      if (std::abs(*in_preview - *in_export) > frame)
        return ::testing::AssertionFailure() << "at " << t << " s the preview plays " << *in_preview
                                             << " s of the source's sound, the export " << *in_export << " s";
    }
    if (compared == 0 || apart * 20 > compared)
      return ::testing::AssertionFailure() << apart << " of " << compared
                                           << " frames sound in only one of preview and export (chirp from " << from
                                           << " Hz)";
  }
  return ::testing::AssertionSuccess();
}

// The edits users make, each as a user makes it in the window.
enum class Edit { none, first_piece_deleted, left_edge_trimmed, middle_cut_out, half_speed, double_speed, later_piece_moved_first };

constexpr std::array kEdits = {Edit::none,       Edit::first_piece_deleted, Edit::left_edge_trimmed,
                               Edit::middle_cut_out, Edit::half_speed,       Edit::double_speed,
                               Edit::later_piece_moved_first};

std::string edit_name(Edit edit) {
  switch (edit) {
    case Edit::none: return "none";
    case Edit::first_piece_deleted: return "first_piece_deleted";
    case Edit::left_edge_trimmed: return "left_edge_trimmed";
    case Edit::middle_cut_out: return "middle_cut_out";
    case Edit::half_speed: return "half_speed";
    case Edit::double_speed: return "double_speed";
    case Edit::later_piece_moved_first: return "later_piece_moved_first";
  }
  return "?";
}

void PrintTo(Edit edit, std::ostream* out) { *out << edit_name(edit); }

class ExportFidelity : public ExportWindowTest, public ::testing::WithParamInterface<std::tuple<SourceKind, Edit>> {
 protected:
  void make(Edit edit) {
    switch (edit) {
      case Edit::none: return;
      case Edit::first_piece_deleted:
        cut_at(2.3);
        select_clip_at(1.0);
        click(shown("timeline-delete-segment"));
        ASSERT_TRUE(test::run_until([&] { return window->document().state().segments.size() == 1; }));
        return;
      case Edit::left_edge_trimmed: return drag_clip_start(0, 2.47);
      case Edit::middle_cut_out: return cut_out(3.5, 5.5);
      case Edit::half_speed:
        select_clip_at(1.0);
        press_times("timeline-speed-down", 2);  // 0.75, 0.5
        ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 0.5);
        return;
      case Edit::double_speed:
        select_clip_at(1.0);
        press_times("timeline-speed-up", 3);  // 1.25, 1.5, 2
        ASSERT_EQ(window->document().state().segments[0].speed.value_or(1), 2.0);
        return;
      case Edit::later_piece_moved_first:
        cut_at(3.0);
        select_clip_at(5.0);
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        settle();
        ASSERT_NEAR(window->document().state().segments[0].original_start, 3.0, 0.05);
        return;
    }
  }

  // Back to the opened state, with Ctrl+Z as a user undoes.
  void undo_all(const model::VideoEditorState& opened) {
    for (int i = 0; i < 12 && (window->document().state().segments != opened.segments ||
                                window->document().state().music_tracks != opened.music_tracks);
         ++i) {
      QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
      settle();
    }
    ASSERT_EQ(window->document().state().segments, opened.segments);
    ASSERT_EQ(window->document().state().music_tracks, opened.music_tracks);
  }

  void drag_clip_start(std::size_t index, double to) {
    const model::Segment clip = window->document().state().segments.at(index);
    QWidget* handle = find(window, QString::fromStdString("clip-handle-" + clip.id + "-start"));
    ASSERT_NE(handle, nullptr);
    double start = 0;
    for (std::size_t i = 0; i < index; ++i) start += window->document().state().segments[i].output_duration().first;
    QTest::mousePress(handle, Qt::LeftButton, {}, timeline_point(*window, handle, "video", start + 0.02));
    QTest::mouseMove(handle, timeline_point(*window, handle, "video", (start + to) / 2));
    QTest::mouseMove(handle, timeline_point(*window, handle, "video", to));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, timeline_point(*window, handle, "video", to));
    settle();
  }

  // Each audio row of the recording's own sound shows a piece under each
  // clip, as long and where the clip is: it plays with the picture.
  void expect_sound_rows_follow_clips() {
    settle();
    const auto& state = window->document().state();
    for (const char* source : {"system", "mic"}) {
      SCOPED_TRACE(source);
      std::vector<const model::MusicTrack*> pieces;
      for (const model::MusicTrack& track : state.music_tracks)
        if (track.source == source) pieces.push_back(&track);
      ASSERT_EQ(pieces.size(), state.segments.size());
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        QWidget* clip = clip_item(*window, i);
        QWidget* piece = find(window, QString::fromStdString("clip-" + pieces[i]->id));
        ASSERT_TRUE(clip && piece) << pieces[i]->id;
        const QRect clip_at(clip->mapToGlobal(QPoint(0, 0)), clip->size());
        const QRect piece_at(piece->mapToGlobal(QPoint(0, 0)), piece->size());
        EXPECT_NEAR(piece_at.left(), clip_at.left(), 2) << pieces[i]->id;
        EXPECT_NEAR(piece_at.width(), clip_at.width(), 2) << pieces[i]->id;
      }
    }
  }

  // Selects the clip under output time t (a click on a selected clip lets it go).
  void select_clip_at(double t) {
    ASSERT_NO_FATAL_FAILURE(click_timeline(t));
    if (!window->document().selected_segment_index()) {
      ASSERT_NO_FATAL_FAILURE(click_timeline(t));
    }
    ASSERT_TRUE(window->document().selected_segment_index());
  }
};

TEST_P(ExportFidelity, EveryFrameAndItsSoundComeFromTheSource) {
  const auto& [kind, edit] = GetParam();
  fs::path movie = tree / kind.name;
  if (kind.bundle) {
    fs::create_directories(movie);
    ASSERT_TRUE(test::make_movie(movie / "recording.mov",
                                 test::counter_picture(320, 240, kind.frame_rate, kSourceSeconds), kind.video));
    ASSERT_TRUE(test::make_media(movie / "system.m4a",
                                 "-f lavfi -i " + test::shell_quote(test::chirp_sound(kind.sample_rate, kind.layout,
                                                                                      kSourceSeconds)) +
                                     " " + kind.audio));
    ASSERT_TRUE(test::make_media(
        movie / "mic.m4a",
        "-f lavfi -i " + test::shell_quote(test::high_chirp_sound(kind.sample_rate, kSourceSeconds)) + " " + kind.audio));
  } else {
    ASSERT_TRUE(test::make_counter_chirp_movie(movie, kind.frame_rate, kind.sample_rate, kind.layout, kind.video,
                                               kind.audio, kSourceSeconds, kind.sound_delay, kind.second_sound));
  }
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kind.frame_rate));
  const model::VideoEditorState opened = window->document().state();

  ASSERT_NO_FATAL_FAILURE(make(edit));
  if (kind.bundle) {
    ASSERT_NO_FATAL_FAILURE(expect_sound_rows_follow_clips());
  }
  if (kind.bundle && edit == Edit::double_speed) {
    // The audio panel says the speed the sound plays at.
    show_tab("audio");
    const auto& first = *std::ranges::find(window->document().state().music_tracks, "system", &model::MusicTrack::source);
    auto* speed = shown<QComboBox>(QString::fromStdString("music-speed-" + first.id));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->currentText(), "2x");
    screenshot("sound-at-double-speed");
  }
  // The preview's sound for this edit, once prepared.
  ASSERT_TRUE(test::run_until(
      [&] {
        const auto& player = window->playback().preview_audio();
        return player.prepared && player.key == preview_audio::key_for_state(window->document().state());
      },
      kLong));
  const std::vector<float> preview = preview_mix(window->playback().preview_audio(), window->document().edited_duration());
  const fs::path out = export_movie(fs::path(kind.name).stem().string() + "-" + edit_name(edit) + ".mp4");
  EXPECT_TRUE(export_holds_source(out, window->document().state(), window->document().edited_duration(), kind));
  EXPECT_TRUE(preview_sounds_as_export(preview, out, window->document().state(), kind));
  // Ctrl+Z takes picture and sound back together.
  ASSERT_NO_FATAL_FAILURE(undo_all(opened));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ExportFidelity,
    ::testing::Combine(::testing::Values(
        SourceKind{"recording.marvokel", 30, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", 0, "", true},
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
                       ::testing::ValuesIn(kEdits)),
    [](const ::testing::TestParamInfo<std::tuple<SourceKind, Edit>>& info) {
      std::string name = std::string(std::get<0>(info.param).name) + "_" + edit_name(std::get<1>(info.param));
      std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

}  // namespace
}  // namespace marvokel::video_editor::window_test
