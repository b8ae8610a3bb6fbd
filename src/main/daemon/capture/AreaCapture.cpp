#include "daemon/capture/AreaCapture.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QThread>

#include "common/thread/SlotChannel.h"

namespace marvokel::daemon {

namespace {

const CaptureError kDisplayGone{1, "The selected display is no longer available"};
const CaptureError kOutsideDisplay{2, "The selected area is outside the display"};
const CaptureError kUnverifiable{3, "Could not verify the capture controls are excluded"};
const CaptureError kNotExcluded{4, "Could not exclude capture controls"};
const CaptureError kVisibleNotExcluded{4, "Could not exclude visible capture controls"};
const CaptureError kWindowListUnusable{6, "Could not verify the capture window list"};
const CaptureError kNoImage{7, "Failed to capture the area"};

constexpr double kTwoPow63 = 9223372036854775808.0;

bool validWindowNumber(const std::optional<std::int64_t>& n) {
  return n && *n > 0 && *n <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

bool rectContainsRect(const QRectF& outer, const QRectF& inner) {
  return inner.left() >= outer.left() && inner.top() >= outer.top() && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom() && outer.width() > 0 && outer.height() > 0;
}

bool rectContainsPoint(const QRectF& rect, const QPointF& point) {
  return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

double roundHalfAway(double value) { return std::round(value); }

std::optional<ScreenshotCaptureGeometry> makeScreenshotCaptureGeometry(const QRectF& rect, const QRectF& displayBounds,
                                                                       double scale) {
  if (!(rect.width() > 0) || !(rect.height() > 0) || !rectContainsRect(displayBounds, rect)) return std::nullopt;
  if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
  const double w = roundHalfAway(rect.width() * scale), h = roundHalfAway(rect.height() * scale);
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w >= kTwoPow63 || h >= kTwoPow63) return std::nullopt;
  return ScreenshotCaptureGeometry{
      QRectF(rect.x() - displayBounds.x(), rect.y() - displayBounds.y(), rect.width(), rect.height()),
      static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)};
}

bool screenshotNeedsWindowListCapture(const QRectF& rect, const std::vector<QRectF>& displayBounds) {
  for (const QRectF& bounds : displayBounds) {
    if (rectContainsRect(bounds, rect)) return false;
  }
  return true;
}

std::optional<std::vector<std::uint32_t>> screenshotWindowIDs(const std::vector<std::optional<std::int64_t>>& list,
                                                              const std::set<std::uint32_t>& excluded) {
  std::vector<std::uint32_t> ids;
  for (const auto& entry : list) {
    if (!validWindowNumber(entry)) return std::nullopt;
    const auto id = static_cast<std::uint32_t>(*entry);
    if (!excluded.contains(id)) ids.push_back(id);
  }
  if (ids.empty()) return std::nullopt;
  return ids;
}

std::set<std::uint32_t> unresolvedVisibleScreenshotExclusions(const std::set<std::uint32_t>& requested,
                                                              const std::set<std::uint32_t>& available,
                                                              const std::set<std::uint32_t>& onScreen) {
  std::set<std::uint32_t> unresolved;
  for (std::uint32_t id : requested) {
    if (!available.contains(id) && onScreen.contains(id)) unresolved.insert(id);
  }
  return unresolved;
}

std::expected<QImage, CaptureError> awaitScreenshotFrame(const std::function<void(FrameCallback)>& start,
                                                         std::chrono::milliseconds timeout) {
  using Frame = std::expected<QImage, CaptureError>;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto [sender, receiver] = thread::make_slot_channel<Frame>();
  start([sender](std::optional<QImage> image, std::optional<CaptureError> error) {
    if (error) {
      sender.send(std::unexpected(*error));
    } else if (image) {
      sender.send(std::move(*image));
    } else {
      sender.send(std::unexpected(ScreenshotFrameError::missingImage));
    }
  });
  // Only the callback keeps a sender now: once it is dropped unused, the wait ends.
  { auto dropped = std::move(sender); }
  auto frame = receiver.recv_until(deadline);
  if (frame) return std::move(*frame);
  return std::unexpected(frame.error() == thread::RecvError::timeout ? ScreenshotFrameError::timedOut
                                                                     : ScreenshotFrameError::missingImage);
}

void runOnMainThread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

CaptureResult coordinateAreaCapture(ScreenshotWindowRegistry& registry, const std::set<std::uint32_t>& requested,
                                    const std::function<CaptureResult()>& unfiltered,
                                    const std::function<CaptureResult(const std::set<std::uint32_t>&)>& filtered) {
  std::set<std::uint32_t> ids = requested;
  runOnMainThread([&] { ids.merge(registry.beginScreenshot()); });
  CaptureResult result = CaptureResult(std::nullopt);
  try {
    result = ids.empty() ? unfiltered() : filtered(ids);
  } catch (...) {
    runOnMainThread([&] { registry.finishScreenshot(); });
    throw;
  }
  runOnMainThread([&] { registry.finishScreenshot(); });
  return result;
}

CaptureResult captureAreaExcludingWindows(CaptureSource& source, ScreenshotWindowRegistry& registry,
                                          const QRectF& rect, std::optional<std::uint32_t> displayId,
                                          const std::set<std::uint32_t>& requested, bool requireAll,
                                          std::chrono::milliseconds timeout) {
  std::set<std::uint32_t> ids = requested;
  runOnMainThread([&] { ids.merge(registry.beginScreenshot()); });
  struct Finish {
    ScreenshotWindowRegistry& registry;
    ~Finish() {
      runOnMainThread([this] { registry.finishScreenshot(); });
    }
  } finish{registry};

  const auto displays = source.displays();
  const CaptureDisplay* display = nullptr;
  for (const CaptureDisplay& d : displays) {
    if (displayId ? d.id == *displayId : rectContainsPoint(d.bounds, rect.center())) {
      display = &d;
      break;
    }
  }
  if (display == nullptr) return std::unexpected(kDisplayGone);

  auto matched = source.shareableWindows(ids, !requireAll);
  if (!matched) return std::unexpected(kUnverifiable);
  bool allMatched = true;
  for (std::uint32_t id : ids) allMatched = allMatched && matched->contains(id);
  if (!allMatched) {
    if (requireAll) return std::unexpected(kNotExcluded);
    const auto list = source.onScreenWindowList();
    if (!list) return std::unexpected(kUnverifiable);
    std::set<std::uint32_t> onScreen;
    for (const auto& entry : *list) {
      if (!entry || *entry < 0 || *entry > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(kUnverifiable);
      }
      onScreen.insert(static_cast<std::uint32_t>(*entry));
    }
    // A window that a window manager mapped between the two reads (controls
    // shown just before the capture) is on the list but was not viewable yet
    // for the first: it is looked up again, now that it shows.
    const auto unresolved = unresolvedVisibleScreenshotExclusions(ids, *matched, onScreen);
    if (!unresolved.empty()) {
      const auto mapped = source.shareableWindows(unresolved, true);
      if (!mapped) return std::unexpected(kUnverifiable);
      matched->insert(mapped->begin(), mapped->end());
      if (!unresolvedVisibleScreenshotExclusions(ids, *matched, onScreen).empty()) {
        return std::unexpected(kVisibleNotExcluded);
      }
    }
  }

  const auto geometry = makeScreenshotCaptureGeometry(rect, display->bounds, display->scale);
  if (!geometry) return std::unexpected(kOutsideDisplay);
  const CaptureDisplay chosen = *display;
  const std::set<std::uint32_t> leaveOut = *matched;
  auto frame = awaitScreenshotFrame(
      [&](FrameCallback done) {
        auto image = source.captureDisplay(chosen, *geometry, leaveOut);
        done(std::move(image), std::nullopt);
      },
      timeout);
  if (!frame) return std::unexpected(frame.error());
  return std::optional<QImage>(std::move(*frame));
}

CaptureResult captureAreaUsingWindowList(CaptureSource& source, const QRectF& rect,
                                         const std::set<std::uint32_t>& excluded) {
  const auto list = source.onScreenWindowList();
  if (!list) return std::unexpected(kWindowListUnusable);
  const auto ids = screenshotWindowIDs(*list, excluded);
  if (!ids) return std::unexpected(kWindowListUnusable);
  auto image = source.captureWindows(rect, *ids);
  if (!image) return std::unexpected(kNoImage);
  return image;
}

}  // namespace marvokel::daemon
