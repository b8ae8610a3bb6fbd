#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "common/protocol/AnyCodable.h"
#include "daemon/core/BackgroundTasks.h"
#include "daemon/core/Module.h"

namespace marvokel::daemon {

// The message of an image file that cannot be read as an image.
inline constexpr std::string_view kImageDecodeFailed = "Failed to decode image";

// The first image of the file at `path`, at its full size; nothing when the
// file cannot be read or decoded. Any thread.
std::optional<QImage> decodeFirstImage(const std::string& path);

// A request that names an image file with "imagePath" and gets back one
// string found in it. What it does, for the module it serves:
struct ImageFileWork {
  std::string_view resultKey;     // key of the success result
  std::string_view failureCode;   // error code of a failed `work`
  // Runs on a pool thread: the string found, or the failure's message.
  std::function<std::expected<std::string, std::string>(const std::string& path)> work;
};

// Checks "imagePath" (INVALID_PARAMS) and that something exists there
// (FILE_NOT_FOUND) on the calling thread, then runs the work on the pool and
// answers from there. Main thread.
void handleImageFileRequest(const Module& module, BackgroundTasks& tasks, const std::optional<protocol::Params>& params,
                            const std::string& requestId, ImageFileWork work);

}  // namespace marvokel::daemon
