#include "daemon/recording/OutputPathRules.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace marvokel::daemon {
namespace {

// Anything there, a dangling link included (a link is not followed).
bool taken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::optional<std::string> outputPathProblem(std::string_view outputPath) {
  const std::filesystem::path movie(outputPath);
  if (!movie.has_filename()) return "outputPath must name a file";
  const auto inUse = [](const std::filesystem::path& path) {
    return fmt::format("outputPath already holds a recording: {} exists", path.string());
  };
  if (taken(movie)) return inUse(movie);
  for (const std::string_view name : kRecordingSideFiles) {
    const auto side = movie.parent_path() / name;
    if (taken(side)) return inUse(side);
  }
  return std::nullopt;
}

}  // namespace marvokel::daemon
