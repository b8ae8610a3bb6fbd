#include "app/video/project/ProjectPaths.h"

#include <string>

namespace marvokel::project {
namespace {

namespace fs = std::filesystem;

bool names_bundle(const fs::path& path) { return path.native().ends_with(kBundleExtension); }

// The member `name` of the recording at `path`: inside its bundle, or for a
// plain video its path with the extension replaced (clip.mov -> clip.system.m4a).
fs::path member(const fs::path& path, std::string_view name) {
  if (auto bundle = bundle_dir(path)) return *bundle / name;
  std::string_view stripped = name;
  while (stripped.starts_with('.')) stripped.remove_prefix(1);
  fs::path out = path;
  out.replace_extension(fs::path(std::string(stripped)));
  return out;
}

}  // namespace

std::optional<fs::path> bundle_dir(const fs::path& path) {
  if (names_bundle(path)) return path;
  fs::path parent = path.parent_path();
  if (names_bundle(parent)) return parent;
  return std::nullopt;
}

fs::path recording_path(const fs::path& path) {
  if (names_bundle(path)) return path / "recording.mov";
  return path;
}

fs::path system_audio_path(const fs::path& path) { return member(path, "system.m4a"); }
fs::path mic_audio_path(const fs::path& path) { return member(path, "mic.m4a"); }
fs::path cursor_data_path(const fs::path& path) { return member(path, "cursor.json"); }
fs::path camera_video_path(const fs::path& path) { return member(path, "camera.mov"); }
fs::path camera_data_path(const fs::path& path) { return member(path, "camera.json"); }
fs::path keys_data_path(const fs::path& path) { return member(path, "keys.json"); }
fs::path state_path(const fs::path& path) { return member(path, "state.json"); }
fs::path subtitle_path(const fs::path& path) { return member(path, "subtitle.json"); }

}  // namespace marvokel::project
