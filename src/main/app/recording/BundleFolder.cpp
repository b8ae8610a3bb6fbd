#include "app/recording/BundleFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace marvokel::recording {
namespace {

BundleError creation_error(const std::filesystem::path& folder, std::error_code code) {
  return {fmt::format("Could not create a recording project in {}. {}", folder.string(), code.message()), code};
}

std::string folder_name(const config::StorageConfig& storage, const file_naming::LocalDateTime& now) {
  std::string name = file_naming::expand_pattern(file_naming::pattern_or_default(storage.naming_pattern),
                                                 file_naming::kRecordingWord, "", now);
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace

std::filesystem::path recordings_folder(const config::StorageConfig& storage) {
  if (!storage.recordings_path.empty()) {
    std::error_code error;
    if (std::filesystem::is_directory(storage.recordings_path, error)) return storage.recordings_path;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "Marvokel";
  return std::filesystem::path(home) / "Movies" / "Marvokel";
}

std::expected<std::filesystem::path, BundleError> create_bundle_folder(const config::StorageConfig& storage,
                                                                       const file_naming::LocalDateTime& now) {
  const auto folder = recordings_folder(storage);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(creation_error(folder, error));

  const std::string name = folder_name(storage, now);
  for (std::uint64_t n = 1;; ++n) {
    const auto candidate = folder / (n == 1 ? fmt::format("{}.marvokel", name) : fmt::format("{} {}.marvokel", name, n));
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) return std::unexpected(creation_error(candidate, std::error_code(errno, std::generic_category())));
  }
}

std::expected<std::filesystem::path, BundleError> recording_bundle_path(const config::StorageConfig& storage) {
  return create_bundle_folder(storage, file_naming::local_date_time(std::chrono::system_clock::now()));
}

bool remove_empty_folder(const std::filesystem::path& folder) { return ::rmdir(folder.c_str()) == 0; }

std::string folder_sentence(std::string_view text, const std::filesystem::path& folder) {
  std::string sentence(text);
  while (!sentence.empty() && (sentence.back() == ' ' || sentence.back() == '\n')) sentence.pop_back();
  if (!sentence.empty() && !std::string_view(".!?").contains(sentence.back())) sentence += '.';
  return fmt::format("{} Partial recording files may be available at {}.", sentence, folder.string());
}

}  // namespace marvokel::recording
