#include "common/files/ScratchFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "common/files/PrivateTemp.h"

namespace marvokel::files {

std::expected<std::filesystem::path, std::string> user_cache_dir() {
  std::filesystem::path base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    return std::unexpected(std::string("neither XDG_CACHE_HOME nor HOME is set"));
  }
  std::error_code error;
  std::filesystem::create_directories(base, error);
  if (error) return std::unexpected(fmt::format("{}: {}", base.string(), error.message()));
  const std::filesystem::path folder = base / "marvokel";
  if (auto made = make_private_dir(folder); !made) return std::unexpected(made.error());
  return folder;
}

std::expected<os::UniqueFd, std::string> open_unnamed_file(const std::filesystem::path& folder) {
  if (auto made = make_private_dir(folder); !made) return std::unexpected(made.error());
  os::UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // File systems without unnamed files: a named one, removed at once.
  std::string pattern = (folder / "scratch-XXXXXX").string();
  fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(fmt::format("{}: {}", pattern, std::strerror(errno)));
  ::unlink(pattern.c_str());
  return fd;
}

}  // namespace marvokel::files
