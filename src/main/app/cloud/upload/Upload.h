#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/config/CloudConfig.h"

// Uploads one capture file to the cloud storage of the settings and returns
// its public URL, or an English message for the user. Blocking: run it on a
// background thread. Nothing is logged and nothing is retried.
namespace marvokel::upload {

inline constexpr std::chrono::seconds kUploadTimeout{120};
// How long an upload waits for a save of its file that is in progress.
inline constexpr std::chrono::seconds kUploadWriteWait{30};

// What an upload depends on besides the settings: the HTTP time limit and
// the clock (request date, multipart boundary). Tests shorten or fix them.
struct UploadEnvironment {
  std::chrono::milliseconds timeout = kUploadTimeout;
  std::chrono::milliseconds write_wait = kUploadWriteWait;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

using UploadResult = std::expected<std::string, std::string>;

// Reads the whole file at `path` and uploads it; the file is not read while
// uploading is turned off, nor while this process is still saving it (the
// upload waits for the save, up to `write_wait`, then refuses).
UploadResult upload_if_enabled(const config::CloudConfig& cloud, const std::filesystem::path& path,
                               const UploadEnvironment& environment = {});

// Uploads `bytes` under the file name of `path` (its last component).
UploadResult upload_capture(const config::CloudConfig& cloud, const std::filesystem::path& path,
                            std::string_view bytes, const UploadEnvironment& environment = {});

// The upload's content type for the extension of `path` (ASCII case ignored).
std::string_view content_type_for(const std::filesystem::path& path);

// The last component of `path`; "capture.png" when it has none.
std::string file_name_for(const std::filesystem::path& path);

}  // namespace marvokel::upload
