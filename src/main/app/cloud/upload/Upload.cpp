#include "app/cloud/upload/Upload.h"

#include <array>
#include <utility>

#include "app/cloud/upload/RestUpload.h"
#include "app/cloud/upload/S3Upload.h"
#include "common/files/FileIo.h"
#include "common/files/WritesInProgress.h"
#include "common/text/Ascii.h"

namespace marvokel::upload {
namespace {

constexpr std::string_view kTurnedOff = "cloud upload is turned off in settings";
constexpr std::string_view kDefaultFileName = "capture.png";
constexpr std::string_view kDefaultContentType = "image/png";

}  // namespace

std::string_view content_type_for(const std::filesystem::path& path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"mp4", "video/mp4"},
      {"mov", "video/quicktime"},
      {"webm", "video/webm"},
      {"mkv", "video/x-matroska"},
  }};
  std::string extension = path.extension().string();
  if (extension.empty()) return kDefaultContentType;
  extension = text::to_ascii_lower(std::string_view(extension).substr(1));
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return type;
  }
  return kDefaultContentType;
}

std::string file_name_for(const std::filesystem::path& path) {
  std::string_view text = path.native();
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  std::string name = std::filesystem::path(text).filename().string();
  if (name.empty() || name == "." || name == ".." || name == "/") return std::string(kDefaultFileName);
  return name;
}

UploadResult upload_capture(const config::CloudConfig& cloud, const std::filesystem::path& path,
                            std::string_view bytes, const UploadEnvironment& environment) {
  if (!cloud.enabled) return std::unexpected(std::string(kTurnedOff));
  const std::string file_name = file_name_for(path);
  const std::string_view content_type = content_type_for(path);
  if (cloud.uses_rest()) return upload_rest(cloud.rest, file_name, content_type, bytes, environment);
  return upload_s3(cloud.s3, file_name, content_type, bytes, environment);
}

UploadResult upload_if_enabled(const config::CloudConfig& cloud, const std::filesystem::path& path,
                               const UploadEnvironment& environment) {
  if (!cloud.enabled) return std::unexpected(std::string(kTurnedOff));
  // Never a half-saved capture: wait for a save in progress, or refuse.
  if (!files::wait_for_writes(path, environment.write_wait))
    return std::unexpected(std::string("the capture is still being saved; try again once it is done"));
  auto bytes = files::read_file(path);
  if (!bytes) return std::unexpected(bytes.error().message());
  return upload_capture(cloud, path, *bytes, environment);
}

}  // namespace marvokel::upload
