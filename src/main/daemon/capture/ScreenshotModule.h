#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QImage>
#include <QRectF>
#include <QThreadPool>

#include "daemon/capture/CaptureSource.h"
#include "daemon/capture/CaptureWindowRegistryLink.h"
#include "daemon/capture/FrozenFrameStore.h"
#include "daemon/core/Module.h"

namespace marvokel::daemon {

// A "capture-area" request once its parameters are checked.
struct CaptureAreaRequest {
  std::string path;
  QRectF rect;
  bool cached = false;
  std::optional<std::uint32_t> windowId;
  std::set<std::uint32_t> excludedWindowIds;
  std::optional<std::uint32_t> displayId;
};

struct CaptureWindowRequest {
  std::string path;
  std::uint32_t windowId = 0;
};

// The INVALID_PARAMS message on failure.
std::expected<CaptureAreaRequest, std::string> parseCaptureArea(const std::optional<protocol::Params>& params);
std::expected<CaptureWindowRequest, std::string> parseCaptureWindow(const std::optional<protocol::Params>& params);

// Writes one PNG image to `path` whole: into a temporary file beside it,
// renamed over it only once complete, so a failure leaves what was there. A
// link, folder or other non-file at `path` and a path holding NUL are
// refused. The error is the cause in words ("the folder does not exist").
std::expected<void, std::string> writePng(const QImage& image, const std::string& path);

// "screenshot": area and window captures written as PNG files to the app's paths.
class ScreenshotModule final : public ContractModule<protocol::DaemonContract::Screenshot> {
 public:
  ScreenshotModule(LineWriter& out, std::shared_ptr<CaptureSource> source,
                   FrozenFrameStore& frozen = FrozenFrameStore::shared(),
                   ScreenshotWindowRegistry& registry = captureWindowRegistry());
  explicit ScreenshotModule(LineWriter& out);
  ~ScreenshotModule() override;

  void handleCaptureArea(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleCaptureWindow(const std::optional<protocol::Params>& params, const std::string& requestId);

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void captureArea(const CaptureAreaRequest& request, const std::string& requestId);
  void captureWindow(const CaptureWindowRequest& request, const std::string& requestId);
  void respondCapture(const std::optional<QImage>& image, const std::string& path, const std::string& requestId,
                      const char* failure);

  std::shared_ptr<CaptureSource> source_;
  FrozenFrameStore& frozen_;
  ScreenshotWindowRegistry& registry_;
  // Last, so it is dropped first: its jobs finish before the rest goes.
  QThreadPool pool_;
};

}  // namespace marvokel::daemon
