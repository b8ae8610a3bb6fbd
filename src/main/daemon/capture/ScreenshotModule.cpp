#include "daemon/capture/ScreenshotModule.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include <QImage>

#include "common/files/FileIo.h"
#include "common/image/PngWriter.h"
#include "common/log/Log.h"
#include "common/protocol/ErrorCodes.h"
#include "daemon/capture/AreaCapture.h"
#include "daemon/capture/PngTemporaries.h"
#include "daemon/capture/SystemCaptureSource.h"
#include "daemon/core/RequestParams.h"

namespace marvokel::daemon {

namespace {

using protocol::Params;

const char kAreaParams[] = "A destination path and a capture area with a positive width and height are required";
const char kWindowParams[] = "A destination path and a window id are required";
const char kAreaFailed[] = "Failed to capture the area";
const char kWindowFailed[] = "Failed to capture the window";
constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();

std::string describeWriteError(const std::error_code& error) {
  switch (error.value()) {
    case ENOENT:
    case ENOTDIR: return "the folder does not exist";
    case EACCES:
    case EPERM: return "no permission to write to the folder";
    case EROFS: return "the disk is read-only";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "there is no space left for the file";
    case EISDIR:
    case ELOOP: return "the destination is not a regular file";
    default: return error.message();
  }
}

// Straight RGBA bytes, the layout the encoder reads: the image itself when it
// has that layout already (grabs do), so a full screen is not copied again.
QImage straightRgba(const QImage& image) {
  if (image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
}

// An opaque image needs no alpha channel in the file.
bool isOpaque(const QImage& rgba) {
  if (rgba.format() == QImage::Format_RGBX8888) return true;
  const int width = rgba.width(), height = rgba.height();
  for (int y = 0; y < height; ++y) {
    const uchar* row = rgba.constScanLine(y);
    // A whole row before looking, so that the loop stays branch-free.
    uchar all = 255;
    for (int x = 0; x < width; ++x) all &= row[x * 4 + 3];
    if (all != 255) return false;
  }
  return true;
}

}  // namespace

std::expected<CaptureAreaRequest, std::string> parseCaptureArea(const std::optional<Params>& params) {
  if (!params || params->empty()) return std::unexpected(kAreaParams);
  RequestParams in(params);
  const auto area = RequestParams::fixed(kAreaParams, true);
  // Screen coordinates within what the window system can address.
  const RequestParams::Numbers coordinate{kInt32Min, kInt32Max};
  const RequestParams::Numbers extent{0, kInt32Max, true};
  CaptureAreaRequest request;
  auto path = in.path("path", {.required = true, .message = kAreaParams});
  const auto x = in.number("x", coordinate, area);
  const auto y = in.number("y", coordinate, area);
  const auto width = in.number("width", extent, area);
  const auto height = in.number("height", extent, area);
  request.cached = in.flag("cached").value_or(false);
  const RequestParams::Integers windowIds{1, kUInt32Max};
  if (const auto id = in.integer("windowId", windowIds, RequestParams::fixed("Invalid window id"))) {
    request.windowId = static_cast<std::uint32_t>(*id);
  }
  const auto excluded = in.integers("excludedWindowIds", windowIds, false, RequestParams::fixed("Invalid excluded window ids"));
  if (const auto id = in.integer("displayId", {0, kUInt32Max}, RequestParams::fixed("Invalid display id"))) {
    request.displayId = static_cast<std::uint32_t>(*id);
  }
  if (!in.ok()) return std::unexpected(*in.error());
  request.path = std::move(*path);
  request.rect = QRectF(*x, *y, *width, *height);
  if (excluded) request.excludedWindowIds.insert(excluded->begin(), excluded->end());
  return request;
}

std::expected<CaptureWindowRequest, std::string> parseCaptureWindow(const std::optional<Params>& params) {
  if (!params || params->empty()) return std::unexpected(kWindowParams);
  RequestParams in(params);
  auto path = in.path("path", {.required = true, .message = kWindowParams});
  const auto id = in.integer("windowId", {1, kUInt32Max}, RequestParams::fixed(kWindowParams, true));
  if (!in.ok()) return std::unexpected(*in.error());
  return CaptureWindowRequest{std::move(*path), static_cast<std::uint32_t>(*id)};
}

std::expected<void, std::string> writePng(const QImage& image, const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::unexpected("the path contains a NUL character");
  if (image.isNull()) return std::unexpected("there is no image");
  const std::filesystem::path target(path);
  if (!target.has_filename()) return std::unexpected("the destination is not a regular file");
  // Never through a link, into a FIFO or over a folder.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return std::unexpected("the destination is not a regular file");

  const QImage rgba = straightRgba(image);
  // The alpha byte is skipped when opaque.
  const bool opaque = isOpaque(rgba);
  const auto png = image::encodePng({rgba.constBits(), rgba.width(), rgba.height(),
                                     static_cast<std::size_t>(rgba.bytesPerLine()), opaque});
  if (!png) return std::unexpected("the image could not be encoded");
  // A capture is for its user alone, also over a file left open to others.
  auto written = files::write_private_file_atomically(
      target, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()), pngTemporaryPath(target));
  if (!written) return std::unexpected(describeWriteError(written.error()));
  return {};
}

ScreenshotModule::ScreenshotModule(LineWriter& out, std::shared_ptr<CaptureSource> source, FrozenFrameStore& frozen,
                                   ScreenshotWindowRegistry& registry)
    : ContractModule(out), source_(std::move(source)), frozen_(frozen), registry_(registry) {}

ScreenshotModule::ScreenshotModule(LineWriter& out) : ScreenshotModule(out, std::make_shared<SystemCaptureSource>()) {}

ScreenshotModule::~ScreenshotModule() { pool_.waitForDone(); }

void ScreenshotModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                    const std::string& requestId) {
  switch (method) {
    case Method::captureArea:
      handleCaptureArea(params, requestId);
      return;
    case Method::captureWindow:
      handleCaptureWindow(params, requestId);
      return;
  }
}

void ScreenshotModule::handleCaptureArea(const std::optional<protocol::Params>& params, const std::string& requestId) {
  auto request = parseCaptureArea(params);
  if (!request) {
    respondError(requestId, protocol::error_code::kInvalidParams, request.error());
    return;
  }
  pool_.start([this, request = std::move(*request), requestId] { captureArea(request, requestId); });
}

void ScreenshotModule::handleCaptureWindow(const std::optional<protocol::Params>& params,
                                           const std::string& requestId) {
  auto request = parseCaptureWindow(params);
  if (!request) {
    respondError(requestId, protocol::error_code::kInvalidParams, request.error());
    return;
  }
  pool_.start([this, request = std::move(*request), requestId] { captureWindow(request, requestId); });
}

void ScreenshotModule::captureArea(const CaptureAreaRequest& request, const std::string& requestId) {
  if (request.cached) {
    if (auto crop = frozen_.crop(request.rect)) {
      std::optional<QImage> own;
      if (request.windowId) own = source_->captureWindow(*request.windowId);
      // The window's own pixels leave out what covered it on the frozen
      // screen; the crop in its shape only where they do not fit it.
      if (own && own->size() == crop->size()) {
        respondCapture(std::move(own), request.path, requestId, kAreaFailed);
      } else {
        respondCapture(applyFrozenWindowAlpha(*crop, own), request.path, requestId, kAreaFailed);
      }
      return;
    }
  }
  CaptureSource& source = *source_;
  const auto result = coordinateAreaCapture(
      registry_, request.excludedWindowIds,
      [&]() -> CaptureResult { return source.captureScreen(request.rect, {}); },
      [&](const std::set<std::uint32_t>& ids) -> CaptureResult {
        if (!source.canExcludeWindows()) return std::unexpected(kCannotExclude);
        std::vector<QRectF> bounds;
        for (const CaptureDisplay& d : source.displays()) bounds.push_back(d.bounds);
        if (screenshotNeedsWindowListCapture(request.rect, bounds)) {
          return captureAreaUsingWindowList(source, request.rect, ids);
        }
        return captureAreaExcludingWindows(source, registry_, request.rect, request.displayId, ids);
      });
  if (!result) {
    respondError(requestId, protocol::error_code::kCaptureFailed, result.error().description);
    return;
  }
  respondCapture(*result, request.path, requestId, kAreaFailed);
}

void ScreenshotModule::captureWindow(const CaptureWindowRequest& request, const std::string& requestId) {
  respondCapture(source_->captureWindow(request.windowId), request.path, requestId, kWindowFailed);
}

void ScreenshotModule::respondCapture(const std::optional<QImage>& image, const std::string& path,
                                      const std::string& requestId, const char* failure) {
  if (!image) {
    respondError(requestId, protocol::error_code::kCaptureFailed, failure);
    return;
  }
  if (auto written = writePng(*image, path); !written) {
    // The answer is the fixed text; the cause goes to the log.
    log::error("screenshot", "could not write {}: {}", path.c_str(), written.error().c_str());
    respondError(requestId, protocol::error_code::kCaptureFailed, failure);
    return;
  }
  respond(requestId, json::Json{{"path", path}, {"width", image->width()}, {"height", image->height()}});
}

}  // namespace marvokel::daemon
