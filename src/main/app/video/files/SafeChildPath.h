#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace marvokel::video {

// `directory`/`name` when `name` is a bare file name (not empty, ".", "..",
// nor anything with a "/"), `directory` is a real folder or missing (a
// symbolic link to a folder is refused), and the child is not a symbolic
// link. Nothing otherwise; callers word their own messages.
std::optional<std::filesystem::path> safe_child_path(const std::filesystem::path& directory, std::string_view name);

}  // namespace marvokel::video
