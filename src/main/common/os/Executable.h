#pragma once

#include <filesystem>
#include <optional>

namespace marvokel::os {

// The absolute path of this process's executable (/proc/self/exe), or none
// when it cannot be read.
std::optional<std::filesystem::path> current_executable();

}  // namespace marvokel::os
