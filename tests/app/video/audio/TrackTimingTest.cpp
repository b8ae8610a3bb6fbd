#include <gtest/gtest.h>

#include "app/video/audio/TrackTiming.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

namespace marvokel::audio {
namespace {

AudioTrack timing(double trim_start, double trim_end, double original_duration) {
  AudioTrack track;
  track.trim_start = trim_start;
  track.trim_end = trim_end;
  track.original_duration = original_duration;
  return track;
}

TEST(ClipSourceRange, CutsTheTrimsInWholeFrames) {
  struct Case {
    const char* what;
    AudioTrack track;
    std::size_t samples;
    SampleRange expected;
  };
  const Case cases[] = {
      {"untrimmed", timing(0, 0, 2), 192000, {0, 192000}},
      {"both ends", timing(0.5, 0.25, 2), 192000, {48000, 168000}},
      {"negative start counts as 0", timing(-3, 0, 2), 192000, {0, 192000}},
      {"trim end beyond the source: empty", timing(0, 5, 2), 192000, {0, 0}},
      {"source longer than decoded: clamped", timing(0, 0, 10), 1000, {0, 1000}},
      {"start beyond the samples", timing(9, 0, 10), 1000, {1000, 1000}},
      {"odd sample count keeps whole frames", timing(0, 0, 1), 7, {0, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_source_range(c.track, c.samples), c.expected) << c.what;
}

TEST(PlaceOnTimeline, LeadAndCount) {
  struct Case {
    const char* what;
    std::size_t clip;
    double start, end;
    Placement expected;
  };
  const Case cases[] = {
      {"at 1 s for 1 s", 96000, 1, 2, {96000, 96000}},
      {"window shorter than the clip", 96000, 0, 0.5, {0, 48000}},
      {"window longer than the clip", 1000, 0, 2, {0, 1000}},
      {"end 0 places the whole clip after the start", 5000, 3, 0, {288000, 5000}},
      {"end before start: only silence up to the end", 5000, 2, 1, {96000, 0}},
      {"negative start counts as 0", 10, -1, 1, {0, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_on_timeline(c.clip, c.start, c.end), c.expected) << c.what;
}

TEST(TrackVolume, ByKindAndSwitches) {
  model::VideoEditorState state;
  state.audio_style.system_audio_volume = 0.5;
  state.audio_style.mic_audio_enabled = false;
  state.audio_style.mic_audio_volume = 0.9;
  state.audio_style.keyboard_sound_enabled = true;
  state.audio_style.keyboard_sound_volume = -2;
  model::MusicTrack on;
  on.id = "music-a";
  on.volume = 0.3;
  model::MusicTrack off = on;
  off.id = "music-b";
  off.enabled = false;
  model::MusicTrack duplicate = on;  // a later entry of the same id is not read
  duplicate.volume = 0.9;
  state.music_tracks = {on, off, duplicate};

  EXPECT_DOUBLE_EQ(track_volume(AudioTrackKind::system(), state), 0.5);
  EXPECT_DOUBLE_EQ(track_volume(AudioTrackKind::microphone(), state), 0.0) << "switched off";
  EXPECT_DOUBLE_EQ(track_volume(AudioTrackKind::keyboard(), state), 0.0) << "negative becomes 0";
  EXPECT_DOUBLE_EQ(track_volume(AudioTrackKind::music("music-a"), state), 0.3);
  EXPECT_DOUBLE_EQ(track_volume(AudioTrackKind::music("music-b"), state), 0.0) << "disabled clip";
  EXPECT_DOUBLE_EQ(track_volume(AudioTrackKind::music("nope"), state), 0.0) << "unknown id";
}

}  // namespace
}  // namespace marvokel::audio
