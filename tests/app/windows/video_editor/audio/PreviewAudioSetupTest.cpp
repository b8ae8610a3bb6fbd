#include <gtest/gtest.h>

#include "app/windows/video_editor/audio/FakeAudioOutput.h"
#include "app/windows/video_editor/audio/PreviewAudioSetup.h"
#include "support/StderrCapture.h"

namespace marvokel::video_editor {
namespace {

using preview_audio::AudioOutput;
using preview_audio::OutputOpener;
using preview_audio::Preparation;
using preview_audio::ScheduledSource;

using test_support::FakeOutput;

Preparation one_source() {
  auto buffer = std::make_shared<const audio::PcmStore>(audio::PcmBuffer(96000, 100));
  return {{}, {ScheduledSource{audio::AudioTrackKind::system(), buffer, 0, buffer->size(), 0, true}},
          {{"system.m4a", buffer}}};
}

TEST(InstallPreviewAudio, NoDeviceIsReportedOnceAndKeepsTheCache) {
  int opens = 0;
  const OutputOpener failing = [&]() -> std::expected<std::unique_ptr<AudioOutput>, std::string> {
    ++opens;
    return std::unexpected(std::string("Connection refused"));
  };
  preview_audio::PreviewAudio player;
  bool reported = false;
  model::VideoEditorState state;
  test::StderrCapture capture;
  install_preview_audio(player, one_source(), state, 0, failing, reported);
  install_preview_audio(player, one_source(), state, 0, failing, reported);
  EXPECT_EQ(opens, 2) << "every edit tries the device again";
  EXPECT_EQ(capture.text(), "[preview-audio] no audio device: Connection refused\n");
  EXPECT_FALSE(player.prepared);
  EXPECT_FALSE(player.output);
  EXPECT_TRUE(player.cache.contains("system.m4a"));
}

TEST(InstallPreviewAudio, OpensOnceThenReusesTheOutput) {
  int opens = 0;
  const OutputOpener opener = [&]() -> std::expected<std::unique_ptr<AudioOutput>, std::string> {
    ++opens;
    return std::make_unique<FakeOutput>();
  };
  preview_audio::PreviewAudio player;
  bool reported = false;
  model::VideoEditorState state;
  install_preview_audio(player, one_source(), state, 0, opener, reported);
  ASSERT_TRUE(player.output);
  EXPECT_TRUE(player.prepared);
  player.seek_all(0);
  player.play_all();
  install_preview_audio(player, one_source(), state, 0.5, opener, reported);
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(player.output->playing) << "playback continues on the new sources";

  // Removing the last track drops the output; adding one opens a new one.
  install_preview_audio(player, Preparation{}, state, 0, opener, reported);
  EXPECT_FALSE(player.output);
  EXPECT_TRUE(player.prepared);
  install_preview_audio(player, one_source(), state, 0, opener, reported);
  EXPECT_EQ(opens, 2);
  EXPECT_FALSE(player.output->playing) << "a new output starts paused";
}

TEST(PreviewAudioRequest, ClicksOnlyWhenTheKeyboardSoundIsOn) {
  model::VideoEditorState state;
  state.source_duration = 10;
  model::Segment clip;
  clip.original_end = 8;
  clip.speed = 2;
  state.segments = {clip};
  EXPECT_FALSE(preview_audio_request(state, "/nowhere/take.marvokel", 3, {}).clicks);
  state.audio_style.keyboard_sound_enabled = true;
  state.audio_style.keyboard_sound_type = "typewriter";
  const PreviewAudioRequest request = preview_audio_request(state, "/nowhere/take.marvokel", 3, {});
  ASSERT_TRUE(request.clicks);
  EXPECT_EQ(request.clicks->duration, 4) << "the edited timeline's length";
  EXPECT_EQ(request.clicks->sound_type, "typewriter");
  EXPECT_EQ(request.generation, 3u);
  EXPECT_EQ(request.key, preview_audio::key_for_state(state));
}

}  // namespace
}  // namespace marvokel::video_editor
