#include "app/windows/video_editor/audio/PreviewAudioSetup.h"

#include "app/video/audio/AudioSources.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
#include "common/log/Log.h"

namespace marvokel::video_editor {

PreviewAudioRequest preview_audio_request(const model::VideoEditorState& state,
                                          const std::filesystem::path& recording_path, std::uint64_t generation,
                                          preview_audio::DecodedCache cache) {
  PreviewAudioRequest request;
  request.generation = generation;
  request.recording_path = recording_path;
  request.key = preview_audio::key_for_state(state);
  request.tracks =
      build_audio_tracks(state, audio::find_audio_sources(recording_path), state.source_duration.value_or(0));
  if (state.audio_style.keyboard_sound_enabled) {
    request.clicks = preview_audio::KeyboardClickInput{
        state.segments, state.audio_style.keyboard_sound_type,
        model::timeline_duration(state.segments, state.source_duration.value_or(0))};
  }
  request.cache = std::move(cache);
  return request;
}

PreviewAudioResult prepare_preview_audio(PreviewAudioRequest request) {
  return {request.generation,
          preview_audio::schedule_playback(std::move(request.key), request.recording_path, request.tracks,
                                           request.clicks, std::move(request.cache))};
}

void install_preview_audio(preview_audio::PreviewAudio& player, preview_audio::Preparation preparation,
                           const model::VideoEditorState& state, double audio_position,
                           const preview_audio::OutputOpener& open_output, bool& no_device_reported) {
  if (preparation.sources.empty()) {
    player.install_empty(std::move(preparation));
    return;
  }
  if (!player.output) {
    auto opened = open_output();
    if (!opened) {
      // Keep the decoded files so the next attempt does not decode again;
      // staying unprepared makes the next edit try the device again.
      player.cache = std::move(preparation.cache);
      player.key = {};
      player.prepared = false;
      if (!no_device_reported) {
        no_device_reported = true;
        log::warning("preview-audio", "no audio device: {}", opened.error());
      }
      return;
    }
    player.install(std::move(preparation), state, audio_position, std::move(*opened));
    return;
  }
  player.install(std::move(preparation), state, audio_position);
}

}  // namespace marvokel::video_editor
