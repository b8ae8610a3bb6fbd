#include "daemon/recording/ReplacedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "common/crypto/Random.h"
#include "common/encoding/Hex.h"
#include "common/files/FileIo.h"
#include "common/log/Log.h"

namespace marvokel::daemon {

std::optional<RecorderFailure> removeExisting(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (!error) return std::nullopt;
  return PlatformFailure{"file", error.value(), fmt::format("Could not remove {}: {}", path, error.message())};
}

namespace {

// ".system.m4a.replaced-1a2b3c4d" beside the file.
std::optional<std::string> asideName(const std::filesystem::path& path) {
  const auto token = crypto::random_bytes(4);
  if (!token) return std::nullopt;
  return (path.parent_path() / fmt::format(".{}.replaced-{}", path.filename().string(), encoding::hex_lower(*token)))
      .string();
}

}  // namespace

std::optional<std::string> ReplacedFiles::setAside(const std::string& path) {
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return fmt::format("Could not replace {}: {}", path, std::strerror(errno));
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto aside = asideName(path);
    if (!aside) return fmt::format("Could not replace {}: no random name", path);
    const auto moved = files::rename_no_replace(path, *aside);
    if (moved) {
      moved_.emplace_back(path, *aside);
      return std::nullopt;
    }
    if (moved.error() == std::errc::no_such_file_or_directory) return std::nullopt;
    if (moved.error() != std::errc::file_exists) {
      return fmt::format("Could not replace {}: {}", path, moved.error().message());
    }
  }
  return fmt::format("Could not replace {}: no free name beside it", path);
}

void ReplacedFiles::restore() {
  for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
    if (const auto back = files::rename_no_replace(it->second, it->first); !back) {
      log::error("screen-recorder", "Could not put back {} (kept as {}): {}", it->first.c_str(), it->second.c_str(),
                 back.error().message());
    }
  }
  moved_.clear();
}

void ReplacedFiles::discard() {
  for (const auto& [path, aside] : moved_) ::unlink(aside.c_str());
  moved_.clear();
}

}  // namespace marvokel::daemon
