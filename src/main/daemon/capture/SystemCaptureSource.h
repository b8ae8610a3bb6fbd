#pragma once

#include "daemon/capture/CaptureSource.h"

namespace marvokel::daemon {

// The X server's screen through the platform library. One pixel per point.
class SystemCaptureSource final : public CaptureSource {
 public:
  bool canExcludeWindows() override;
  std::vector<CaptureDisplay> displays() override;
  std::optional<std::set<std::uint32_t>> shareableWindows(const std::set<std::uint32_t>& ids,
                                                          bool onScreenOnly) override;
  std::optional<std::vector<std::optional<std::int64_t>>> onScreenWindowList() override;
  std::optional<QImage> captureScreen(const QRectF& rect, const std::set<std::uint32_t>& leaveOut) override;
  std::optional<QImage> captureDisplay(const CaptureDisplay& display, const ScreenshotCaptureGeometry& geometry,
                                       const std::set<std::uint32_t>& leaveOut) override;
  std::optional<QImage> captureWindows(const QRectF& rect, const std::vector<std::uint32_t>& ids) override;
  std::optional<QImage> captureWindow(std::uint32_t id) override;
};

}  // namespace marvokel::daemon
