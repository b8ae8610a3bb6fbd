#pragma once

#include <array>
#include <filesystem>
#include <string_view>

// Which files the video editor opens: a recording bundle or a movie in one of
// the containers the media pipeline reads. The one list the command line,
// the open panel and the other ways in share.
namespace marvokel::project {

// Without the dot, in lower case; the bundle's own extension first.
inline constexpr std::array<std::string_view, 5> kVideoEditorExtensions = {"marvokel", "mp4", "mov", "webm", "mkv"};

// By the path's extension, compared in lower case. An extension that is not
// UTF-8 is none of them.
bool opens_in_video_editor(const std::filesystem::path& path);

}  // namespace marvokel::project
