#pragma once

// Where a start may not write: an output path (absolute and whole, as the
// start's parameters are read) that already holds a recording. The daemon
// writes its side files into the folder of the output path under fixed
// names, so an earlier recording there would be overwritten.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace marvokel::daemon {

// The files a recording writes beside its output path.
inline constexpr std::array<std::string_view, 6> kRecordingSideFiles{"system.m4a",  "mic.m4a",    "cursor.json",
                                                                     "keys.json",   "camera.mov", "camera.json"};

// The INVALID_PARAMS message for `outputPath`, or none when a start may use
// it. Looks at the file system (lstat of the output path and the side files:
// anything there, a link or a folder included, counts as taken).
std::optional<std::string> outputPathProblem(std::string_view outputPath);

}  // namespace marvokel::daemon
