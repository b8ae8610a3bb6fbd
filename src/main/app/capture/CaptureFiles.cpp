#include "app/capture/CaptureFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include <QStandardPaths>
#include <fmt/format.h>

#include "app/config/SettingsStore.h"
#include "common/files/PersistUniqueFile.h"
#include "common/files/TemporaryNames.h"
#include "app/recording/BundleFolder.h"
#include "app/util/file_naming/FileNaming.h"

namespace marvokel::capture::coordinator {
namespace {

namespace fs = std::filesystem;

files::NameCounter token_names;

ErrorChain prepare_error(const fs::path& folder, const std::error_code& error) {
  return ErrorChain(error.message()).context(fmt::format("Could not prepare a screenshot in {}. {}", folder.string(), error.message()));
}

}  // namespace

std::string unique_token() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const auto stamp = token_names.next();
  return fmt::format("{}-{}-{}", nanos < 0 ? 0 : nanos, stamp.count, stamp.pid);
}

fs::path capture_destination_path(std::string_view folder, std::string_view file_name) {
  if (!folder.empty()) {
    std::error_code error;
    const fs::path chosen{std::string(folder)};
    if (fs::is_directory(chosen, error)) return chosen / std::string(file_name);
  }
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty()) return fs::path(pictures.toStdString()) / "Marvokel" / std::string(file_name);
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / "Pictures" / "Marvokel" / std::string(file_name);
  return fs::path(".") / "Marvokel" / std::string(file_name);
}

std::expected<fs::path, ErrorChain> create_temp_capture_file(const fs::path& destination) {
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(prepare_error(folder, error));
  for (;;) {
    const fs::path candidate = folder / fmt::format(".marvokel-{}.tmp.png", unique_token());
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno == EEXIST) continue;
    return std::unexpected(prepare_error(folder, std::error_code(errno, std::generic_category())));
  }
}

std::expected<fs::path, ErrorChain> inspect_capture_file(const fs::path& temporary, const fs::path& destination,
                                                         std::string_view empty_message) {
  const std::string empty(empty_message);
  struct stat info {};
  if (::lstat(temporary.c_str(), &info) != 0) {
    const std::error_code error(errno, std::generic_category());
    if (error == std::errc::no_such_file_or_directory) return std::unexpected(ErrorChain(empty));
    return std::unexpected(
        ErrorChain(error.message()).context(fmt::format("Could not inspect the capture at {}", temporary.string())));
  }
  if (!S_ISREG(info.st_mode)) return std::unexpected(ErrorChain(empty));
  if (info.st_size == 0) {
    std::error_code error;
    fs::remove(temporary, error);
    if (error)
      return std::unexpected(
          ErrorChain(error.message()).context(fmt::format("{}. Could not remove {}", empty, temporary.string())));
    return std::unexpected(ErrorChain(empty));
  }
  auto persisted = files::persist_unique_file(temporary, destination);
  if (!persisted)
    return std::unexpected(
        ErrorChain(persisted.error()).context(fmt::format("Capture data is available at {}", temporary.string())));
  return *persisted;
}

std::vector<fs::path> capture_folders(const config::SettingsStore& settings) {
  const config::StorageConfig storage = settings.snapshot().storage;
  return {capture_destination_path(storage.screenshots_path, "x").parent_path(),
          capture_destination_path("", "x").parent_path(), recording::recordings_folder(storage),
          recording::recordings_folder({})};
}

ScreenshotFileName screenshot_file_name(const config::SettingsStore& settings) {
  const config::SettingsConfig snapshot = settings.snapshot();
  const auto now = file_naming::local_date_time(std::chrono::system_clock::now());
  return {snapshot.storage.screenshots_path,
          file_naming::expand_pattern(file_naming::pattern_or_default(snapshot.storage.naming_pattern),
                                      file_naming::kScreenshotWord, "png", now)};
}

}  // namespace marvokel::capture::coordinator
