#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "app/video/audio/TrackTiming.h"
#include "app/video/preview_audio/PreviewAudio.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

namespace marvokel::preview_audio {
namespace {

using audio::AudioTrack;
using audio::AudioTrackKind;
using audio::PcmBuffer;

// An output whose mixer the test pulls by hand.
class FakeOutput final : public AudioOutput {
 public:
  explicit FakeOutput(std::shared_ptr<std::atomic<int>> flushes) : mixer(std::make_shared<SinkMixer>()) {
    mixer->set_flush_hook([flushes] { ++*flushes; });
  }
  std::shared_ptr<AudioSink> create_sink() override { return std::make_shared<AudioSink>(mixer); }
  std::shared_ptr<SinkMixer> mixer;
};

// The value of frame i of a ramp: tells where in the source a sample came from.
int at(std::size_t frame) { return int(frame % 32000) + 1; }

PcmBuffer ramp_samples(std::size_t frames) {
  PcmBuffer buffer(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) buffer[i * 2] = buffer[i * 2 + 1] = std::int16_t(at(i));
  return buffer;
}

audio::SharedPcm ramp(std::size_t frames) { return std::make_shared<const audio::PcmStore>(ramp_samples(frames)); }

// The source frame value heard in the first frame the mixer renders (0 for
// silence), undoing the gain and the 1/32768 scaling.
int heard(SinkMixer& mixer, float gain = 1.0f) {
  float frame[2];
  mixer.render(frame, 2);
  return int(std::lround(frame[0] * 32768.0f / gain));
}

TEST(PreviewSource, LeadThenClipThenFinished) {
  PreviewSource source = make_source_at(ramp(10), 4, 8, 4, 0);  // 2 lead frames, frames 3..4 of the ramp
  std::vector<float> got;
  while (auto v = source.next_sample()) got.push_back(*v * 32768.0f);
  EXPECT_EQ(got, (std::vector<float>{0, 0, 0, 0, 3, 3, 4, 4}));
  EXPECT_TRUE(source.finished());
  EXPECT_DOUBLE_EQ(source.duration(), 8.0 / 96000);

  source.seek(-1);
  EXPECT_EQ(source.position, 0u) << "negative time plays from 0";
  source.seek(100);
  EXPECT_EQ(source.position, source.total()) << "clamped to the end";
  source.seek(1.0 / 48000);
  EXPECT_EQ(source.position, 2u);
}

TEST(PreviewSource, PlaysAStoreOnDiskAcrossItsReadWindows) {
  audio::PcmStoreWriter writer;
  ASSERT_TRUE(writer.append(ramp_samples(30000)));
  const audio::SharedPcm disk = std::move(writer).finish();
  ASSERT_TRUE(disk && disk->on_disk());
  // Frames 1000..25999 after 10 lead frames: several windows of the store.
  PreviewSource source = make_source_at(disk, 2000, 52000, 20, 0);
  std::size_t frame = 0;
  bool all_right = true;
  while (auto v = source.next_sample()) {
    const int expected = frame < 10 ? 0 : at(frame - 10 + 1000);
    all_right = all_right && std::lround(*v * 32768.0f) == expected;
    if (source.position % 2 == 0) ++frame;
  }
  EXPECT_TRUE(all_right);
  EXPECT_EQ(frame, 25010u);
  // Back to an earlier place, then forward past the window read last.
  for (const double t : {0.1, 0.5, 0.2}) {
    source.seek(t);
    const std::size_t f = audio::seconds_to_frames(t);
    ASSERT_EQ(std::lround(*source.next_sample() * 32768.0f), at(f - 10 + 1000)) << t;
  }
}

struct Player {
  std::shared_ptr<std::atomic<int>> flushes = std::make_shared<std::atomic<int>>(0);
  std::chrono::steady_clock::time_point now{};
  PreviewAudio audio{[this] { return now; }};
  SinkMixer* mixer = nullptr;
  model::VideoEditorState state;

  // Installs sources on a fresh fake output.
  void install(std::vector<ScheduledSource> sources, double position = 0) {
    auto output = std::make_unique<FakeOutput>(flushes);
    mixer = output->mixer.get();
    audio.install(Preparation{key_for_state(state), std::move(sources), {}}, state, position, std::move(output));
  }
};

ScheduledSource source_of(AudioTrackKind kind, audio::SharedPcm buffer, std::size_t lead_frames, bool recorded) {
  const std::size_t size = buffer->size();
  return {std::move(kind), std::move(buffer), 0, size, lead_frames * 2, recorded};
}

TEST(PreviewAudio, InstallsPausedAndPlaysFromASeek) {
  Player p;
  // A clip that starts one second into the timeline.
  p.install({source_of(AudioTrackKind::system(), ramp(96000), 48000, true)});
  ASSERT_TRUE(p.audio.prepared);
  ASSERT_TRUE(p.audio.has_sinks());
  EXPECT_EQ(heard(*p.mixer), 0) << "installed paused";

  p.audio.seek_all(1.5);
  p.audio.play_all();
  EXPECT_EQ(heard(*p.mixer), at(24000)) << "half a second into the clip";

  p.audio.seek_all(0.5);
  EXPECT_EQ(heard(*p.mixer), 0) << "before the clip: silent lead";
  EXPECT_GE(p.flushes->load(), 2) << "every seek drops buffered audio";

  p.audio.pause_all();
  EXPECT_EQ(heard(*p.mixer), 0);
  EXPECT_FALSE(p.audio.output->playing);
}

TEST(PreviewAudio, SeekingBackRebuildsAFinishedSource) {
  Player p;
  p.install({source_of(AudioTrackKind::microphone(), ramp(4), 0, true)});
  p.audio.seek_all(0);
  p.audio.play_all();
  float drain[16];
  p.mixer->render(drain, 16);  // plays its 4 frames and is released
  EXPECT_FALSE(p.audio.output->sinks[0].sink->has_source());
  p.audio.seek_all(1.0 / 48000);
  EXPECT_TRUE(p.audio.output->sinks[0].sink->has_source());
  EXPECT_EQ(heard(*p.mixer), 2) << "plays again from the second frame";
  p.audio.seek_all(10);
  EXPECT_EQ(heard(*p.mixer), 0) << "beyond its end it stays silent";
}

TEST(PreviewAudio, VolumesComeFromTheProject) {
  Player p;
  p.state.audio_style.system_audio_volume = 0.5;
  p.state.audio_style.mic_audio_enabled = false;
  p.install({source_of(AudioTrackKind::system(), ramp(10), 0, true),
             source_of(AudioTrackKind::microphone(), ramp(10), 0, true)});
  EXPECT_FLOAT_EQ(p.audio.output->sinks[0].sink->volume(), 0.5f);
  EXPECT_FLOAT_EQ(p.audio.output->sinks[1].sink->volume(), 0.0f);
  p.state.audio_style.system_audio_volume = 9;
  p.audio.apply_volumes(p.state);
  EXPECT_FLOAT_EQ(p.audio.output->sinks[0].sink->volume(), 4.0f) << "clamped to 4";
}

TEST(PreviewAudio, ResyncToleratesSmallDrift) {
  Player p;
  p.install({source_of(AudioTrackKind::system(), ramp(480000), 0, true)});
  p.audio.resync(2.0, true);  // playback starts: seek and play
  EXPECT_TRUE(p.audio.output->playing);
  const int seeks = p.flushes->load();

  p.now += std::chrono::seconds(1);
  p.audio.resync(3.25, true);
  EXPECT_EQ(p.flushes->load(), seeks) << "0.25 s of drift is left alone";
  p.audio.resync(3.35, true);
  EXPECT_EQ(p.flushes->load(), seeks + 1) << "0.35 s re-seeks";
  EXPECT_EQ(heard(*p.mixer), at(160800));

  p.audio.resync(-0.01, true);
  EXPECT_FALSE(p.audio.output->playing) << "negative audio position (lead-in) pauses";
  p.audio.resync(1, false);
  EXPECT_FALSE(p.audio.output->playing) << "editor paused";
}

TEST(PreviewAudio, ScrubPlaysOnlyRecordedSinks) {
  Player p;
  p.install({source_of(AudioTrackKind::system(), ramp(96000), 0, true),
             source_of(AudioTrackKind::music("m"), ramp(96000), 0, false)});
  model::MusicTrack music;
  music.id = "m";
  music.volume = 1;
  p.state.music_tracks.push_back(music);
  p.audio.apply_volumes(p.state);
  p.audio.scrub_to(1.0);
  EXPECT_FALSE(p.audio.output->sinks[0].sink->paused());
  EXPECT_TRUE(p.audio.output->sinks[1].sink->paused()) << "music does not scrub";
  EXPECT_EQ(heard(*p.mixer), at(48000));

  p.audio.stop_scrub();
  EXPECT_TRUE(p.audio.output->sinks[0].sink->paused());

  p.audio.seek_all(0);
  p.audio.play_all();
  p.audio.stop_scrub();
  EXPECT_FALSE(p.audio.output->sinks[0].sink->paused()) << "no scrub stop while playing";
}

TEST(PreviewAudio, ReinstallKeepsPlayingAndEmptyDropsTheOutput) {
  Player p;
  p.install({source_of(AudioTrackKind::system(), ramp(96000), 0, true)});
  p.audio.seek_all(0);
  p.audio.play_all();
  p.audio.install(Preparation{key_for_state(p.state), {source_of(AudioTrackKind::system(), ramp(96000), 0, true)}, {}},
                  p.state, 0.5);
  EXPECT_TRUE(p.audio.output->playing) << "playing continues on the new sinks";
  EXPECT_EQ(heard(*p.mixer), at(24000));

  p.audio.install_empty(Preparation{key_for_state(p.state), {}, {}});
  EXPECT_FALSE(p.audio.output);
  EXPECT_TRUE(p.audio.prepared);
  p.audio.play_all();  // no output: nothing happens
  p.audio.seek_all(1);
}

TEST(SchedulePlayback, DecodesEachFileOnceAndPlacesClips) {
  std::map<std::filesystem::path, int> decodes;
  const PcmDecoder decode = [&](const std::filesystem::path& path) -> audio::SharedPcm {
    ++decodes[path];
    if (path == "broken.m4a") return nullptr;
    return ramp(96000);
  };
  const auto track = [](std::string id, std::string path, double start, double end, double trim_start, double speed) {
    AudioTrack t;
    t.id = std::move(id);
    t.path = std::move(path);
    t.kind = AudioTrackKind::system();
    t.start_time = start;
    t.end_time = end;
    t.original_duration = 2;
    t.trim_start = trim_start;
    t.trim_end = 0;
    t.speed = speed;
    t.recorded = true;
    return t;
  };
  const std::vector<AudioTrack> tracks{track("a", "system.m4a", 0, 0.5, 0, 1), track("b", "system.m4a", 3, 4, 1, 1),
                                       track("c", "broken.m4a", 0, 1, 0, 1),
                                       track("d", "system.m4a", 0, 0.5, 0, 2)};
  auto prepared = schedule_playback({}, "project", tracks, std::nullopt, {}, decode);
  EXPECT_EQ(decodes["system.m4a"], 1) << "two clips of one file share one decode";
  ASSERT_EQ(prepared.sources.size(), 3u) << "the undecodable track is left out";
  EXPECT_EQ(prepared.sources[0].buffer, prepared.sources[1].buffer);
  EXPECT_EQ(prepared.sources[0].buffer, prepared.cache.at("system.m4a"));
  EXPECT_EQ(prepared.sources[1].start, 96000u) << "trimmed 1 s";
  EXPECT_EQ(prepared.sources[1].end, 192000u);
  EXPECT_EQ(prepared.sources[1].lead, 288000u) << "starts at 3 s";
  EXPECT_NE(prepared.sources[2].buffer, prepared.sources[0].buffer) << "a stretched clip has its own buffer";
  EXPECT_EQ(prepared.sources[2].end - prepared.sources[2].start, 48000u);

  // Prepared again with the returned cache: nothing is decoded.
  auto again = schedule_playback({}, "project", tracks, std::nullopt, prepared.cache, decode);
  EXPECT_EQ(decodes["system.m4a"], 1);
  EXPECT_EQ(decodes["broken.m4a"], 2) << "failures are not cached";
}

TEST(SchedulePlayback, AppendsTheKeyboardClicks) {
  const PcmDecoder none = [](const std::filesystem::path&) { return audio::SharedPcm(); };
  const ClickRenderer clicks = [](const std::filesystem::path& project, const KeyboardClickInput& input) {
    EXPECT_EQ(project, "bundle.marvokel");
    EXPECT_EQ(input.sound_type, "cherry-red");
    return std::make_shared<const audio::PcmStore>(PcmBuffer(100, 1));
  };
  auto prepared = schedule_playback({}, "bundle.marvokel", {}, KeyboardClickInput{{}, "cherry-red", 1}, {}, none, clicks);
  ASSERT_EQ(prepared.sources.size(), 1u);
  EXPECT_EQ(prepared.sources[0].kind, AudioTrackKind::keyboard());
  EXPECT_EQ(prepared.sources[0].end, 100u);
  EXPECT_FALSE(prepared.sources[0].recorded);
  EXPECT_TRUE(schedule_playback({}, "bundle.marvokel", {}, std::nullopt, {}, none, clicks).sources.empty());
}

TEST(PreviewAudioKey, VolumesAreNotPartOfTheKey) {
  model::VideoEditorState state;
  const PreviewAudioKey before = key_for_state(state);
  state.audio_style.system_audio_volume = 0.2;
  state.audio_style.keyboard_sound_volume = 0.1;
  EXPECT_EQ(key_for_state(state), before);
  state.audio_style.system_audio_enabled = false;
  EXPECT_NE(key_for_state(state), before);
  state = {};
  model::MusicTrack music;
  music.id = "m";
  music.volume = 0.5;
  state.music_tracks.push_back(music);
  const PreviewAudioKey with_music = key_for_state(state);
  state.music_tracks[0].volume = 0.6;
  EXPECT_NE(key_for_state(state), with_music) << "a music clip's own volume prepares again";
}

TEST(InvalidateTrack, DropsTheCachedFileAndThePreparedFlag) {
  PreviewAudio player;
  player.cache["a.mp3"] = ramp(1);
  player.cache["b.mp3"] = ramp(1);
  player.prepared = true;
  invalidate_track(player, "a.mp3");
  EXPECT_FALSE(player.cache.contains("a.mp3"));
  EXPECT_TRUE(player.cache.contains("b.mp3"));
  EXPECT_FALSE(player.prepared);
}

}  // namespace
}  // namespace marvokel::preview_audio
