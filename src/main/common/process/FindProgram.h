#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace marvokel::process {

// The first executable regular file named `name` in the folders of $PATH
// (empty entries skipped: never the working directory), or nothing.
std::optional<std::filesystem::path> find_program(std::string_view name);

}  // namespace marvokel::process
