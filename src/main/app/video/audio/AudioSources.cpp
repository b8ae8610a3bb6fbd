#include "app/video/audio/AudioSources.h"

#include <system_error>

#include "app/video/project/ProjectPaths.h"

namespace marvokel::audio {

namespace {
bool regular_file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}
}  // namespace

AudioSources find_audio_sources(const std::filesystem::path& recording_path) {
  AudioSources sources;
  if (auto system = project::system_audio_path(recording_path); regular_file_exists(system)) {
    sources.system = system;
  } else if (auto embedded = project::embedded_audio_source(recording_path)) {
    sources.system = *embedded;
    sources.system_embedded = true;
  }
  if (auto mic = project::mic_audio_path(recording_path); regular_file_exists(mic)) sources.microphone = mic;
  sources.music_dir = project::music_dir(recording_path);
  return sources;
}

}  // namespace marvokel::audio
