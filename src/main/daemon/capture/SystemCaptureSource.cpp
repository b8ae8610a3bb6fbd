#include "daemon/capture/SystemCaptureSource.h"

#include <cmath>

#include <QPainter>

#include "daemon/capture/AreaCapture.h"
#include "daemon/capture/FrozenFrameStore.h"
#include "daemon/capture/ImageConversion.h"
#include "platform/CaptureExclusion.h"
#include "platform/Displays.h"
#include "platform/ScreenGrab.h"

namespace marvokel::daemon {

namespace {

// The whole pixels covering `rect`: edges pushed outward. Nothing for an
// empty or absurd rectangle.
std::optional<platform::Rect> pixelRect(const QRectF& rect) {
  const double left = std::floor(rect.left()), top = std::floor(rect.top());
  const double right = std::ceil(rect.right()), bottom = std::ceil(rect.bottom());
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return std::nullopt;
  if (right - left < 1 || bottom - top < 1 || right - left > kMaxImageSide || bottom - top > kMaxImageSide) {
    return std::nullopt;
  }
  if (std::abs(left) > 1e6 || std::abs(top) > 1e6) return std::nullopt;
  return platform::Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                        static_cast<int>(bottom - top)};
}

// A grab clipped to the root window, placed into the full area; the rest stays transparent.
QImage placed(const platform::Rect& area, platform::RgbaImage&& grab, const platform::Rect& grabbed) {
  QImage image = toQImage(std::move(grab));
  if (grabbed == area) return image;
  QImage full(area.width, area.height, QImage::Format_RGBA8888);
  full.fill(Qt::transparent);
  QPainter painter(&full);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(grabbed.x - area.x, grabbed.y - area.y, image);
  painter.end();
  return full;
}

std::optional<QImage> grabArea(const platform::Rect& area, const std::set<std::uint32_t>& leaveOut) {
  if (!leaveOut.empty()) platform::keepWindowContents();
  const std::vector<std::uint32_t> ids(leaveOut.begin(), leaveOut.end());
  auto grab = platform::grabScreen(area, ids);
  if (!grab) return std::nullopt;
  platform::Rect grabbed = area;
  // The grab is clipped to the root window's top-left corner only when the area starts before it.
  grabbed.x = std::max(area.x, 0);
  grabbed.y = std::max(area.y, 0);
  grabbed.width = grab->width;
  grabbed.height = grab->height;
  return placed(area, std::move(*grab), grabbed);
}

}  // namespace

bool SystemCaptureSource::canExcludeWindows() { return platform::keepWindowContents(); }

std::vector<CaptureDisplay> SystemCaptureSource::displays() {
  std::vector<CaptureDisplay> result;
  for (const platform::Display& d : platform::listDisplays()) {
    result.push_back({d.id, QRectF(d.frame.x, d.frame.y, d.frame.width, d.frame.height), 1.0});
  }
  return result;
}

std::optional<std::set<std::uint32_t>> SystemCaptureSource::shareableWindows(const std::set<std::uint32_t>& ids,
                                                                             bool onScreenOnly) {
  const std::vector<std::uint32_t> wanted(ids.begin(), ids.end());
  auto found = platform::capturableWindows(wanted, onScreenOnly);
  if (!found) return std::nullopt;
  return std::set<std::uint32_t>(found->begin(), found->end());
}

std::optional<std::vector<std::optional<std::int64_t>>> SystemCaptureSource::onScreenWindowList() {
  auto ids = platform::onScreenWindowIds();
  if (!ids) return std::nullopt;
  return std::vector<std::optional<std::int64_t>>(ids->begin(), ids->end());
}

std::optional<QImage> SystemCaptureSource::captureScreen(const QRectF& rect, const std::set<std::uint32_t>& leaveOut) {
  const auto area = pixelRect(rect);
  if (!area) return std::nullopt;
  return grabArea(*area, leaveOut);
}

std::optional<QImage> SystemCaptureSource::captureDisplay(const CaptureDisplay& display,
                                                          const ScreenshotCaptureGeometry& geometry,
                                                          const std::set<std::uint32_t>& leaveOut) {
  // Whole pixels from the rounded origin, the geometry's size.
  const double x = roundHalfAway((display.bounds.x() + geometry.sourceRect.x()) * display.scale);
  const double y = roundHalfAway((display.bounds.y() + geometry.sourceRect.y()) * display.scale);
  if (geometry.width > kMaxImageSide || geometry.height > kMaxImageSide) return std::nullopt;
  const platform::Rect area{static_cast<int>(x), static_cast<int>(y), static_cast<int>(geometry.width),
                            static_cast<int>(geometry.height)};
  return grabArea(area, leaveOut);
}

std::optional<QImage> SystemCaptureSource::captureWindows(const QRectF& rect, const std::vector<std::uint32_t>& ids) {
  const auto area = pixelRect(rect);
  if (!area) return std::nullopt;
  platform::keepWindowContents();
  auto composed = platform::composeWindows(*area, ids);
  if (!composed) return std::nullopt;
  return toQImage(std::move(*composed));
}

std::optional<QImage> SystemCaptureSource::captureWindow(std::uint32_t id) {
  auto grab = platform::grabWindow(id);
  if (!grab) return std::nullopt;
  return toQImage(std::move(*grab));
}

}  // namespace marvokel::daemon
