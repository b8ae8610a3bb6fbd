#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/video/preview_audio/PreviewAudio.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

// The editor window's side of preview audio: what a preparation is built
// from, and how its result is installed into the window's player.
namespace marvokel::video_editor {

// Everything a background preparation needs, copied from the window.
struct PreviewAudioRequest {
  std::uint64_t generation = 0;
  std::filesystem::path recording_path;
  preview_audio::PreviewAudioKey key;
  std::vector<audio::AudioTrack> tracks;
  std::optional<preview_audio::KeyboardClickInput> clicks;
  preview_audio::DecodedCache cache;
};

struct PreviewAudioResult {
  std::uint64_t generation = 0;
  preview_audio::Preparation preparation;
};

PreviewAudioRequest preview_audio_request(const model::VideoEditorState& state,
                                          const std::filesystem::path& recording_path, std::uint64_t generation,
                                          preview_audio::DecodedCache cache);

// The background part: decodes and prepares every source.
PreviewAudioResult prepare_preview_audio(PreviewAudioRequest request);

// Installs a preparation: drops the output when it has no source; opens the
// output when the player has none (on failure keeps only the cache and
// prints the no-device line once per window); then plays on from
// `audio_position` when the player was playing, else pauses.
void install_preview_audio(preview_audio::PreviewAudio& player, preview_audio::Preparation preparation,
                           const model::VideoEditorState& state, double audio_position,
                           const preview_audio::OutputOpener& open_output, bool& no_device_reported);

}  // namespace marvokel::video_editor
