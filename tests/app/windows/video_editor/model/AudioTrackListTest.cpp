#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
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
  // Cut as the clips cut the picture, so that it plays with it.
  ASSERT_EQ(state.music_tracks.size(), 2u);
  for (const auto& track : state.music_tracks) {
    EXPECT_EQ(track.name, "Audio");
    EXPECT_EQ(track.group_id, "system-audio");
    EXPECT_EQ(track.original_duration, 9);
  }
  EXPECT_EQ(state.music_tracks[0].id, "system-audio-0");
  EXPECT_EQ(state.music_tracks[0].end_time, 4);
  EXPECT_EQ(state.music_tracks[0].trim_end, 5);
  EXPECT_EQ(state.music_tracks[1].start_time, 4);
  EXPECT_EQ(state.music_tracks[1].end_time, 7);
  EXPECT_EQ(state.music_tracks[1].trim_start, 6);
  EXPECT_EQ(state.music_tracks[1].trim_end, 0);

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


// The recording's own sound through clip edits: pieces that followed the
// clips before follow them after; what the user did to the sound stays.
TEST(KeepRecordedAudioWithClips, FollowsClipEditsUntilTheUserMovesTheSound) {
  Recording r({"recording.mov", "system.m4a", "mic.m4a"});
  model::VideoEditorState opened;
  opened.source_duration = 10;
  opened.segments = {clip(0, 10)};
  ASSERT_TRUE(add_recording_audio_tracks(opened, r.bundle, false));
  model::MusicTrack song;
  song.id = "music-1";
  song.file_name = "song.mp3";
  song.start_time = 1;
  song.end_time = 4;
  opened.music_tracks.push_back(song);
  opened.music_tracks[0].volume = 0.4;
  opened.music_tracks[1].enabled = false;

  struct Piece {
    double start, end, trim_start, speed;
  };
  struct Case {
    const char* name;
    std::function<void(model::VideoEditorState&)> before;  // the user's own change, first
    std::vector<model::Segment> clips;
    std::vector<Piece> system;  // where the system audio plays afterwards
  };
  const Case cases[] = {
      {"first piece deleted", {}, {clip(2.3, 10)}, {{0, 7.7, 2.3, 1}}},
      {"middle cut out", {}, {clip(0, 3.5), clip(5.5, 10)}, {{0, 3.5, 0, 1}, {3.5, 8, 5.5, 1}}},
      {"sped up", {}, {clip(0, 10, 2)}, {{0, 5, 0, 2}}},
      {"moved earlier", {}, {clip(4, 10), clip(0, 4)}, {{0, 6, 4, 1}, {6, 10, 0, 1}}},
      {"length found later", [](auto& s) { s.source_duration = 10.5; }, {clip(2, 10)}, {{0, 8, 2, 1}}},
      {"sound moved by the user",
       [](auto& s) {
         s.music_tracks[0].start_time = 0.5;
         s.music_tracks[0].end_time = 10.5;
       },
       {clip(2, 10)},
       {{0.5, 10.5, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::VideoEditorState before = opened;
    if (c.before) c.before(before);
    model::VideoEditorState after = before;
    after.segments = c.clips;
    keep_recorded_audio_with_clips(before, after);
    std::vector<const model::MusicTrack*> system, mic;
    for (const auto& track : after.music_tracks) {
      if (track.source == "system") system.push_back(&track);
      if (track.source == "mic") mic.push_back(&track);
    }
    ASSERT_EQ(system.size(), c.system.size());
    for (std::size_t i = 0; i < system.size(); ++i) {
      EXPECT_NEAR(system[i]->start_time, c.system[i].start, 1e-9) << i;
      EXPECT_NEAR(system[i]->end_time, c.system[i].end, 1e-9) << i;
      EXPECT_NEAR(system[i]->trim_start, c.system[i].trim_start, 1e-9) << i;
      EXPECT_EQ(system[i]->speed, c.system[i].speed) << i;
      EXPECT_EQ(system[i]->volume, 0.4) << "the volume stays";
      EXPECT_EQ(system[i]->group_id, "system-audio");
    }
    // The microphone follows too, still muted; the music stays where it was.
    if (!c.before) {
      ASSERT_EQ(mic.size(), c.clips.size());
      for (const auto* track : mic) EXPECT_FALSE(track->enabled);
    }
    EXPECT_EQ(after.music_tracks.back(), song);
  }
}

}  // namespace
}  // namespace marvokel::video_editor
