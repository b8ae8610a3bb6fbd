#pragma once

#include <filesystem>
#include <optional>

// Where the files of one recording live: inside a recording bundle (a folder
// ending in ".marvokel"), or beside a plain video as "<stem>.<name>".
namespace marvokel::project {

inline constexpr std::string_view kBundleExtension = ".marvokel";

// The bundle folder of `path`: the path itself when its text ends with
// ".marvokel", else its parent when that does, else none.
std::optional<std::filesystem::path> bundle_dir(const std::filesystem::path& path);

// recording.mov inside a bundle; a plain video is its own recording.
std::filesystem::path recording_path(const std::filesystem::path& path);

std::filesystem::path system_audio_path(const std::filesystem::path& path);
std::filesystem::path mic_audio_path(const std::filesystem::path& path);
std::filesystem::path cursor_data_path(const std::filesystem::path& path);
std::filesystem::path camera_video_path(const std::filesystem::path& path);
std::filesystem::path camera_data_path(const std::filesystem::path& path);
std::filesystem::path keys_data_path(const std::filesystem::path& path);
std::filesystem::path state_path(const std::filesystem::path& path);
std::filesystem::path subtitle_path(const std::filesystem::path& path);

}  // namespace marvokel::project
