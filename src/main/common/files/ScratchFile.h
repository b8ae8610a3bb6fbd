#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/os/UniqueFd.h"

namespace marvokel::files {

// "$XDG_CACHE_HOME/marvokel", else "$HOME/.cache/marvokel", made private
// when missing: large scratch data belongs on disk, not in the runtime folder
// (memory).
std::expected<std::filesystem::path, std::string> user_cache_dir();

// A file open for reading and writing that has no name in `folder` (a
// private folder this user owns; made when missing): nobody else can open it
// and it is gone when its last descriptor closes, also after a crash.
std::expected<os::UniqueFd, std::string> open_unnamed_file(const std::filesystem::path& folder);

}  // namespace marvokel::files
