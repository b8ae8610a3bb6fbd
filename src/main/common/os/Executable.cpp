#include "common/os/Executable.h"

#include <system_error>

namespace marvokel::os {

std::optional<std::filesystem::path> current_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace marvokel::os
