#include "common/files/PrivateTemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace marvokel::files {
namespace {

// A folder we may keep private files in: a real folder of ours that nobody
// else can enter.
std::expected<void, std::string> check_private(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(fmt::format("{}: {}", folder.string(), std::strerror(errno)));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(fmt::format("{} is not a folder", folder.string()));
  if (info.st_uid != ::geteuid()) return std::unexpected(fmt::format("{} belongs to another user", folder.string()));
  if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected(fmt::format("{}: {}", folder.string(), std::strerror(errno)));
  return {};
}

std::expected<std::filesystem::path, std::string> runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return std::unexpected(std::string("no runtime folder"));
  std::filesystem::path folder = std::filesystem::path(runtime) / "marvokel";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(fmt::format("{}: {}", folder.string(), std::strerror(errno)));
  if (auto checked = check_private(folder); !checked) return std::unexpected(checked.error());
  return folder;
}

std::expected<std::filesystem::path, std::string> made_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = fmt::format("{}/marvokel-XXXXXX", tmp && *tmp == '/' ? tmp : "/tmp");
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(fmt::format("{}: {}", pattern, std::strerror(errno)));
  return std::filesystem::path(pattern);
}

}  // namespace

std::expected<std::filesystem::path, std::string> private_temp_dir() {
  if (auto folder = runtime_folder()) return folder;
  static std::mutex mutex;
  static std::optional<std::filesystem::path> made;  // once per process
  std::lock_guard lock(mutex);
  if (made) {
    if (auto checked = check_private(*made)) return *made;
  }
  auto folder = made_folder();
  if (folder) made = *folder;
  return folder;
}

}  // namespace marvokel::files
