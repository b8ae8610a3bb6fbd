#include "daemon/recognition/ImageFileRequest.h"

#include <filesystem>

#include <QImageReader>

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/RequestParams.h"

namespace marvokel::daemon {

std::optional<QImage> decodeFirstImage(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

void handleImageFileRequest(const Module& module, BackgroundTasks& tasks, const std::optional<protocol::Params>& params,
                            const std::string& requestId, ImageFileWork work) {
  RequestParams in(params);
  auto path = in.path("imagePath", {.required = true, .message = "Missing imagePath parameter"});
  if (!in.ok()) {
    module.respondError(requestId, protocol::error_code::kInvalidParams, *in.error());
    return;
  }
  std::error_code ec;
  // A folder counts as existing here; it fails later as an image that cannot be decoded.
  if (!std::filesystem::exists(*path, ec)) {
    module.respondError(requestId, protocol::error_code::kFileNotFound, "Image file not found: " + *path);
    return;
  }
  tasks.start([&module, requestId, path = std::move(*path), work = std::move(work)] {
    auto outcome = work.work(path);
    if (outcome) {
      module.respond(requestId, json::Json{{std::string(work.resultKey), std::move(*outcome)}});
    } else {
      module.respondError(requestId, std::string(work.failureCode), std::move(outcome.error()));
    }
  });
}

}  // namespace marvokel::daemon
