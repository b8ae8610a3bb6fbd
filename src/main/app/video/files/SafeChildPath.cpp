#include "app/video/files/SafeChildPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace marvokel::video {

std::optional<std::filesystem::path> safe_child_path(const std::filesystem::path& directory, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
  if (std::filesystem::path(name).filename().native() != name) return std::nullopt;

  struct stat st{};
  if (::lstat(directory.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::nullopt;
  } else if (!S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }

  std::filesystem::path child = directory / std::string(name);
  if (::lstat(child.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
  return child;
}

}  // namespace marvokel::video
