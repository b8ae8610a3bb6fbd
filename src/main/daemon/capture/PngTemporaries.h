#pragma once

#include <filesystem>

namespace marvokel::daemon {

// The temporary file a PNG for `target` is written to before it is renamed
// into place: beside it, hidden, named after it, this process and a count
// (".shot.png.<pid>.<n>.tmp"), so that it is known as ours later.
std::filesystem::path pngTemporaryPath(const std::filesystem::path& target);

// Removes from `folder` the PNG temporaries that a daemon which has ended
// left behind (a crash between writing and renaming): files of this user
// named as above whose process is gone. Anything else stays. Any thread.
void removeLeftoverPngTemporaries(const std::filesystem::path& folder);

}  // namespace marvokel::daemon
