#pragma once

#include <filesystem>
#include <optional>

// The audio files a recording carries: what the track list, the export and
// the preview start from.
namespace marvokel::audio {

struct AudioSources {
  // system.m4a, else the recording's movie when it carries the system audio
  // (then `system_embedded`), else none.
  std::optional<std::filesystem::path> system;
  bool system_embedded = false;
  std::optional<std::filesystem::path> microphone;  // mic.m4a when it exists
  std::optional<std::filesystem::path> music_dir;   // none outside a bundle
  bool operator==(const AudioSources&) const = default;
};

AudioSources find_audio_sources(const std::filesystem::path& recording_path);

}  // namespace marvokel::audio
