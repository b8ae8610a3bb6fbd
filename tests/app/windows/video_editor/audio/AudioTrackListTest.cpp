#include <gtest/gtest.h>

#include <fstream>

#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/audio/AudioTrackList.h"
#include "support/TempTree.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

model::Segment clip(double start, double end, std::optional<double> speed = std::nullopt) {
  model::Segment s;
  s.original_start = start;
  s.original_end = end;
  s.speed = speed;
  return s;
}

struct Recording {
  test::TempTree tree;
  fs::path bundle = tree / "take.marvokel";
  explicit Recording(std::initializer_list<std::string> members) {
    fs::create_directories(bundle / "music");
    for (const std::string& m : members) std::ofstream(bundle / m) << "x";
  }
};

TEST(AddRecordingAudioTracks, AddsOwnSourcesOnce) {
  Recording r({"recording.mov", "system.m4a", "mic.m4a"});
  model::VideoEditorState state;
  state.source_duration = 12;
  model::MusicTrack song;
  song.id = "music-song";
  state.music_tracks = {song};

  EXPECT_TRUE(add_recording_audio_tracks(state, r.bundle, false));
  ASSERT_EQ(state.music_tracks.size(), 3u);
  const model::MusicTrack& system = state.music_tracks[0];
  EXPECT_EQ(system.id, "system-audio");
  EXPECT_EQ(system.group_id, "system-audio");
  EXPECT_EQ(system.name, "System Audio");
  EXPECT_EQ(system.source, "system");
  EXPECT_EQ(system.end_time, 12);
  EXPECT_EQ(system.original_duration, 12);
  EXPECT_EQ(system.volume, 1.0);
  EXPECT_EQ(state.music_tracks[1].id, "mic-audio");
  EXPECT_EQ(state.music_tracks[1].name, "Microphone");
  EXPECT_EQ(state.music_tracks[2].id, "music-song");

  EXPECT_FALSE(add_recording_audio_tracks(state, r.bundle, true)) << "opening twice adds nothing";
  EXPECT_EQ(state.music_tracks.size(), 3u);
  EXPECT_FALSE(add_recording_audio_tracks(state, std::optional<fs::path>{}, true));
}

TEST(AddRecordingAudioTracks, EmbeddedAudioOnlyWhenKnown) {
  Recording r({"recording.mov"});
  model::VideoEditorState state;
  state.segments = {clip(0, 4), clip(6, 9)};  // no source duration: the last clip end
  EXPECT_FALSE(add_recording_audio_tracks(state, r.bundle, false));
  EXPECT_TRUE(add_recording_audio_tracks(state, r.bundle, true));
  ASSERT_EQ(state.music_tracks.size(), 1u);
  EXPECT_EQ(state.music_tracks[0].name, "Audio");
  EXPECT_EQ(state.music_tracks[0].end_time, 9);

  model::VideoEditorState empty;
  EXPECT_FALSE(add_recording_audio_tracks(empty, r.bundle, true)) << "no duration";
}

audio::AudioSources sources_of(const Recording& r) { return audio::find_audio_sources(r.bundle); }

TEST(BuildAudioTracks, OneSystemEntryPerClip) {
  Recording r({"recording.mov", "system.m4a"});
  model::VideoEditorState state;
  state.source_duration = 30;
  state.segments = {clip(0, 4), clip(10, 20, 2), clip(25, 30, -1)};
  const auto tracks = build_audio_tracks(state, sources_of(r), 30);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].id, "system-audio-0");
  EXPECT_EQ(tracks[1].id, "system-audio-1");
  EXPECT_EQ(tracks[2].id, "system-audio-2");
  // Speed 2 over source 10..20: 5 s of output after the first 4 s, trimStart 10.
  EXPECT_EQ(tracks[1].start_time, 4);
  EXPECT_EQ(tracks[1].end_time, 9);
  EXPECT_EQ(tracks[1].trim_start, 10);
  EXPECT_EQ(tracks[1].trim_end, 10);
  EXPECT_EQ(tracks[1].speed, 2);
  EXPECT_EQ(tracks[2].speed, 1) << "a speed of 0 or less counts as 1";
  EXPECT_EQ(tracks[2].start_time, 9);
  for (const auto& t : tracks) {
    EXPECT_EQ(t.path, project::system_audio_path(r.bundle));
    EXPECT_EQ(t.kind, audio::AudioTrackKind::system());
    EXPECT_TRUE(t.recorded);
    EXPECT_EQ(t.original_duration, 30);
  }
}

TEST(BuildAudioTracks, OwnTrackReplacesTheBaseEntries) {
  Recording r({"recording.mov", "system.m4a", "mic.m4a"});
  model::VideoEditorState state;
  state.source_duration = 10;
  state.segments = {clip(0, 10)};
  ASSERT_TRUE(add_recording_audio_tracks(state, r.bundle, false));
  state.music_tracks[1].enabled = false;  // the microphone track switched off
  const auto tracks = build_audio_tracks(state, sources_of(r), 10);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].id, "system-audio");
  EXPECT_EQ(tracks[0].kind, audio::AudioTrackKind::music("system-audio")) << "its volume is the track's own";
  EXPECT_TRUE(tracks[0].recorded);
  EXPECT_EQ(tracks[0].path, project::system_audio_path(r.bundle));
}

TEST(BuildAudioTracks, MusicFilesResolveInsideTheMusicFolderOnly) {
  Recording r({"recording.mov", "music/song.mp3"});
  test::TempTree outside;
  std::ofstream(outside / "secret.mp3") << "x";
  fs::create_symlink(outside / "secret.mp3", r.bundle / "music" / "link.mp3");
  model::VideoEditorState state;
  state.source_duration = 10;
  state.audio_style.system_audio_enabled = false;  // the movie's own audio is off
  for (const char* name : {"song.mp3", "link.mp3", "../recording.mov", "sub/song.mp3", "..", "missing.mp3"}) {
    model::MusicTrack t;
    t.id = std::string("music-") + name;
    t.file_name = name;
    t.start_time = 1;
    t.end_time = 3;
    state.music_tracks.push_back(t);
  }
  model::MusicTrack disabled = state.music_tracks[0];
  disabled.id = "off";
  disabled.enabled = false;
  state.music_tracks.push_back(disabled);

  const auto tracks = build_audio_tracks(state, sources_of(r), 10);
  std::vector<std::string> ids;
  for (const auto& t : tracks) ids.push_back(t.id);
  // A missing file still resolves (decoding skips it later); links and paths do not.
  EXPECT_EQ(ids, (std::vector<std::string>{"music-song.mp3", "music-missing.mp3"}));
  EXPECT_EQ(tracks[0].path, r.bundle / "music" / "song.mp3");
  EXPECT_FALSE(tracks[0].recorded);
  EXPECT_EQ(tracks[0].start_time, 1);

  model::VideoEditorState no_duration;
  EXPECT_TRUE(build_audio_tracks(no_duration, sources_of(r), 0).empty());
}

}  // namespace
}  // namespace marvokel::video_editor
