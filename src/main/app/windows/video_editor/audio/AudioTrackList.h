#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/video/audio/AudioSources.h"
#include "app/video/audio/AudioTrack.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

// The editor's audio tracks: the recording's own sources shown as tracks,
// and the flat list of timed audio entries that the preview and the export
// mix.
namespace marvokel::video_editor {

// Adds a track for each of the recording's own sources (system audio, then
// microphone) that has none yet; embedded system audio only when
// `include_embedded`. True when a track was added.
bool add_recording_audio_tracks(model::VideoEditorState& state, const std::filesystem::path& recording_path,
                                bool include_embedded);
bool add_recording_audio_tracks(model::VideoEditorState& state,
                                const std::optional<std::filesystem::path>& recording_path, bool include_embedded);

// The audio entries of the project with their files resolved: the recording's
// own sources per timeline clip (unless a track of that source exists), then
// every music track; disabled and unresolvable entries left out.
std::vector<audio::AudioTrack> build_audio_tracks(const model::VideoEditorState& state,
                                                  const audio::AudioSources& sources, double source_duration);

}  // namespace marvokel::video_editor
