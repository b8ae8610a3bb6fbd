#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/video/audio/AudioTrack.h"
#include "app/windows/video_editor/model/TimelineItems.h"

// Importing a music file into a recording bundle: copied into the music
// folder under a free name, measured, recorded for music retention, and
// described as a new music clip.
namespace marvokel::video_editor {

inline constexpr std::string_view kAddMusicTitle = "Add Music";
inline constexpr std::string_view kAddMusicFilterName = "Audio Files";
inline constexpr std::string_view kAddMusicExtensions[] = {"mp3", "m4a", "wav", "aac", "ogg"};
inline constexpr std::string_view kAddMusicFailedTitle = "Could not add music";

struct ImportedMusic {
  model::MusicTrack clip;
  std::filesystem::path stored_path;
};

using MusicDecoder = std::function<std::optional<audio::PcmBuffer>(const std::filesystem::path&)>;

// Copies `chosen` into the recording's music folder and builds its clip,
// starting at `playhead`, with an id unique among `existing`. Failures are
// the user-facing texts; nothing is left behind on failure.
std::expected<ImportedMusic, std::string> import_music_file(const std::filesystem::path& recording_path,
                                                            const std::filesystem::path& chosen, double playhead,
                                                            std::span<const model::MusicTrack> existing,
                                                            const MusicDecoder& decode = audio::decode_pcm);

// ASCII letters (lowered) and digits kept, everything else "-".
std::string music_slug(std::string_view file_name);

// `base`, or "<base>-<n>" for the first n = 1, 2, ... that no clip uses as
// its id or group key.
std::string unique_music_id(const std::string& base, std::span<const model::MusicTrack> existing);

}  // namespace marvokel::video_editor
