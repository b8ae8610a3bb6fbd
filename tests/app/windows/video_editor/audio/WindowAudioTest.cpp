#include <gtest/gtest.h>

#include "support/MediaFixtures.h"
#include "app/video/music_retention/MusicRetention.h"
#include "app/windows/video_editor/EditorFixture.h"
#include "app/windows/video_editor/audio/FakeAudioOutput.h"
#include "support/QtWait.h"

namespace marvokel::video_editor {
namespace {

using test_support::EditorFixture;

using test_support::FakeOutput;

preview_audio::OutputOpener fake_opener(int& opens) {
  return [&opens]() -> std::expected<std::unique_ptr<preview_audio::AudioOutput>, std::string> {
    ++opens;
    return std::make_unique<FakeOutput>();
  };
}

struct AudioEditor : EditorFixture {
  AudioEditor() {
    EXPECT_TRUE(test::make_movie(bundle / "system.m4a", "sine=frequency=440:sample_rate=48000:duration=10", "-c:a aac"));
  }
};

TEST(WindowAudio, OpeningAddsTheOwnTracksAndPreparesEveryClip) {
  AudioEditor f;
  ASSERT_TRUE(test::make_movie(f.bundle / "mic.m4a", "sine=frequency=220:sample_rate=48000:duration=10", "-c:a aac"));
  int opens = 0;
  VideoEditorWindow& window = f.open(EditorFixture::two_clips());
  window.playback().set_audio_output_opener_for_tests(fake_opener(opens));
  const auto& tracks = window.document().clone_snapshot().music_tracks;
  // Each own source cut in two, as the two clips cut the picture.
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[0].source, "system");
  EXPECT_EQ(tracks[1].source, "system");
  EXPECT_EQ(tracks[2].source, "mic");
  EXPECT_EQ(tracks[3].source, "mic");

  ASSERT_TRUE(test::run_until([&] { return window.playback().preview_audio().prepared; }, std::chrono::seconds(20)));
  EXPECT_EQ(opens, 1);
  ASSERT_TRUE(window.playback().preview_audio().has_sinks());
  EXPECT_EQ(window.playback().preview_audio().output->sinks.size(), 4u) << "one per piece";
  EXPECT_EQ(window.playback().preview_audio().cache.size(), 2u) << "one decode per file";
}

TEST(WindowAudio, VolumeEditsOnlyResetGainsAndOtherEditsReuseDecodes) {
  AudioEditor f;
  int opens = 0;
  model::VideoEditorState state = EditorFixture::two_clips();
  VideoEditorWindow& window = f.open(state);
  window.playback().set_audio_output_opener_for_tests(fake_opener(opens));
  ASSERT_TRUE(test::run_until([&] { return window.playback().preview_audio().prepared; }, std::chrono::seconds(20)));
  const auto cached = window.playback().preview_audio().cache;
  ASSERT_EQ(cached.size(), 1u);

  const auto sinks_before = window.playback().preview_audio().output->sinks[0].sink;
  window.document().edit_state([](model::VideoEditorState& s) { s.music_tracks[0].volume = 0.25; });
  // A music clip's own volume is part of the key: prepared again, same decode.
  ASSERT_TRUE(test::run_until([&] { return window.playback().preview_audio().output->sinks[0].sink != sinks_before; },
                              std::chrono::seconds(20)));
  EXPECT_EQ(window.playback().preview_audio().cache.begin()->second, cached.begin()->second) << "nothing decoded again";
  EXPECT_FLOAT_EQ(window.playback().preview_audio().output->sinks[0].sink->volume(), 0.25f);

  const auto sinks_now = window.playback().preview_audio().output->sinks[0].sink;
  const auto generation = window.playback().preview_audio_generation();
  window.document().edit_state([](model::VideoEditorState& s) { s.audio_style.keyboard_sound_volume = 0.1; });
  EXPECT_EQ(window.playback().preview_audio_generation(), generation + 1);
  EXPECT_TRUE(window.playback().preview_audio().prepared) << "volumes do not prepare again";
  EXPECT_EQ(window.playback().preview_audio().output->sinks[0].sink, sinks_now);
  EXPECT_EQ(opens, 1);
}

TEST(WindowAudio, OnlyTheNewestPreparationIsInstalled) {
  EditorFixture f;
  int opens = 0;
  VideoEditorWindow& window = f.open(EditorFixture::two_clips());
  window.playback().set_audio_output_opener_for_tests(fake_opener(opens));
  auto buffer = std::make_shared<const audio::PcmStore>(audio::PcmBuffer(100, 1));
  PreviewAudioResult stale{window.playback().preview_audio_generation() + 5, {}};
  stale.preparation.sources.push_back({audio::AudioTrackKind::system(), buffer, 0, 100, 0, true});
  window.playback().apply_preview_audio(stale);
  EXPECT_FALSE(window.playback().preview_audio().output);
  EXPECT_EQ(opens, 0);
  PreviewAudioResult current{window.playback().preview_audio_generation(), stale.preparation};
  window.playback().apply_preview_audio(current);
  EXPECT_TRUE(window.playback().preview_audio().has_sinks());
}

TEST(WindowAudio, AddMusicAddsAClipAtThePlayheadThroughTheEditCore) {
  EditorFixture f;
  VideoEditorWindow& window = f.open(EditorFixture::two_clips());
  ASSERT_TRUE(test::make_movie(f.tree / "Theme Song.wav", "sine=frequency=330:sample_rate=44100:duration=2", "-c:a pcm_s16le"));

  window.finish_add_music({f.bundle, 3.0, std::nullopt});
  EXPECT_TRUE(window.document().clone_snapshot().music_tracks.empty()) << "cancelled";

  window.finish_add_music({f.bundle, 3.0, f.tree / "Theme Song.wav"});
  const auto state = window.document().clone_snapshot();
  ASSERT_EQ(state.music_tracks.size(), 1u);
  const model::MusicTrack& clip = state.music_tracks[0];
  EXPECT_EQ(clip.id, "music-theme-song-wav");
  EXPECT_EQ(clip.start_time, 3.0);
  EXPECT_NEAR(clip.end_time, 5.0, 0.01);
  EXPECT_TRUE(std::filesystem::exists(f.bundle / "music" / "Theme Song.wav"));
  ASSERT_TRUE(window.document().selection());
  EXPECT_EQ(window.document().selection()->id, clip.id);
  EXPECT_FALSE(window.file_dialog_open());

  window.document().undo();
  EXPECT_TRUE(window.document().clone_snapshot().music_tracks.empty()) << "one undo step";
  // Dropped from the project: now a collection candidate (its marker stays).
  EXPECT_TRUE(std::filesystem::exists(f.bundle / std::string(music_retention::kRetentionFolder) /
                                      music_retention::json_file_name("Theme Song.wav")));
}

TEST(WindowAudio, MusicInUseRefusesTheSession) {
  EditorFixture f;
  const auto sessions = f.bundle / std::string(music_retention::kSessionsFolder);
  std::filesystem::create_directories(sessions);
  (void)files::write_new_file(sessions / (".collecting-" + std::to_string(::getpid()) + "-1-1"), "");
  auto refused = VideoEditorWindow::open_music_session(f.bundle);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "recording music is being cleaned up");
  std::filesystem::remove_all(sessions);
  auto session = VideoEditorWindow::open_music_session(f.bundle);
  ASSERT_TRUE(session) << session.error();
}

}  // namespace
}  // namespace marvokel::video_editor
