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

namespace fs = std::filesystem;

std::string errno_text() { return std::strerror(errno); }

// `folder` exists as this user's own directory that nobody else may enter.
std::expected<void, std::string> check_private(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(fmt::format("{}: {}", folder.string(), errno_text()));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(fmt::format("{} is not a directory", folder.string()));
  if (info.st_uid != ::geteuid()) return std::unexpected(fmt::format("{} belongs to another user", folder.string()));
  if ((info.st_mode & 077) != 0) return std::unexpected(fmt::format("{} is open to other users", folder.string()));
  return {};
}

std::expected<fs::path, std::string> runtime_folder(const char* runtime) {
  const fs::path folder = fs::path(runtime) / "marvokel";
  if (auto ok = make_private_dir(folder); !ok) return std::unexpected(ok.error());
  return folder;
}

std::expected<fs::path, std::string> fresh_folder() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "marvokel-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(fmt::format("{}: {}", pattern, errno_text()));
  return fs::path(pattern);
}

}  // namespace

std::expected<void, std::string> make_private_dir(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(fmt::format("{}: {}", folder.string(), errno_text()));
  return check_private(folder);
}

bool private_temp_dir_is_shared() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime;
}

std::expected<fs::path, std::string> private_temp_dir() {
  if (private_temp_dir_is_shared()) return runtime_folder(std::getenv("XDG_RUNTIME_DIR"));
  // Without a runtime folder: one fresh folder for the whole process.
  static std::mutex mutex;
  static std::optional<fs::path> made;
  std::lock_guard lock(mutex);
  if (made && check_private(*made)) return *made;
  auto folder = fresh_folder();
  if (folder) made = *folder;
  return folder;
}

}  // namespace marvokel::files
