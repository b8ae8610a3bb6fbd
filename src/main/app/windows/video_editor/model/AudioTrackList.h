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
// `include_embedded`. True when a track was added. The track is cut into the
// pieces that follow the clips (one piece while there is one clip).
bool add_recording_audio_tracks(model::VideoEditorState& state, const std::filesystem::path& recording_path,
                                bool include_embedded);
bool add_recording_audio_tracks(model::VideoEditorState& state,
                                const std::optional<std::filesystem::path>& recording_path, bool include_embedded);

// The recording's own sound belongs to the picture it was recorded with:
// while the pieces of a recorded source ("system", "mic") are exactly those
// that follow the clips of `before`, an edit that changes the clips leaves
// them following the clips of `after` (name, volume and muting kept). Pieces
// the user moved, trimmed, cut, re-timed or removed themselves stay as they
// are. True when a piece changed.
bool keep_recorded_audio_with_clips(const model::VideoEditorState& before, model::VideoEditorState& after);

// The audio entries of the project with their files resolved: the recording's
// own sources per timeline clip (unless a track of that source exists), then
// every music track; disabled and unresolvable entries left out.
std::vector<audio::AudioTrack> build_audio_tracks(const model::VideoEditorState& state,
                                                  const audio::AudioSources& sources, double source_duration);

}  // namespace marvokel::video_editor
