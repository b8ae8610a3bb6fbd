#include "daemon/capture/PngTemporaries.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "common/files/TemporaryNames.h"

namespace marvokel::daemon {
namespace {

// Names of temporary PNG files, unique within this daemon.
files::NameCounter temporaryNames;

std::optional<std::uint64_t> number(std::string_view digits) {
  std::uint64_t value = 0;
  if (digits.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The process id in ".<name>.<pid>.<n>.tmp", or nothing for another name.
std::optional<pid_t> writerOf(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return std::nullopt;
  name.remove_suffix(4);
  const auto countDot = name.rfind('.');
  if (countDot == std::string_view::npos || !number(name.substr(countDot + 1))) return std::nullopt;
  name = name.substr(0, countDot);
  const auto pidDot = name.rfind('.');
  // A name of its own must come before the process id.
  if (pidDot == std::string_view::npos || pidDot < 2) return std::nullopt;
  return files::name_pid(name.substr(pidDot + 1));
}

}  // namespace

std::filesystem::path pngTemporaryPath(const std::filesystem::path& target) {
  const auto stamp = temporaryNames.next();
  return target.parent_path() / fmt::format(".{}.{}.{}.tmp", target.filename().string(), stamp.pid, stamp.count);
}

void removeLeftoverPngTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto pid = writerOf(entry.path().filename().native());
    if (!pid || *pid == ::getpid()) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    // A writer still running may be about to rename it.
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace marvokel::daemon
