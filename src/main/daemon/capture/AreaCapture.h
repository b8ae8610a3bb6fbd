#pragma once

// Area captures that leave windows out.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRectF>

#include "daemon/capture/CaptureSource.h"
#include "daemon/capture/CaptureWindowRegistryLink.h"

namespace marvokel::daemon {

// A failure of the error domain "Screenshot"; the description is what the app sees.
struct CaptureError {
  int code = 0;
  std::string description;
  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

namespace ScreenshotFrameError {
inline const CaptureError timedOut{0, "The screen capture did not return a screenshot in time"};
inline const CaptureError missingImage{0, "The screen capture did not return a screenshot image"};
}  // namespace ScreenshotFrameError

using CaptureResult = std::expected<std::optional<QImage>, CaptureError>;

inline constexpr std::chrono::milliseconds kScreenshotFrameTimeout{15000};

// The filtered capture when the screen cannot leave windows out.
inline const CaptureError kCannotExclude{5, "Cannot exclude capture controls without the X Composite extension"};

// Rectangle tests of the global display space: edges belong to the containing rectangle.
bool rectContainsRect(const QRectF& outer, const QRectF& inner);
// A point on the far edges lies outside.
bool rectContainsPoint(const QRectF& rect, const QPointF& point);
// Whole numbers, halves away from zero.
double roundHalfAway(double value);

std::optional<ScreenshotCaptureGeometry> makeScreenshotCaptureGeometry(const QRectF& rect, const QRectF& displayBounds,
                                                                       double scale);

// True when no display contains `rect` entirely.
bool screenshotNeedsWindowListCapture(const QRectF& rect, const std::vector<QRectF>& displayBounds);

// The window list without `excluded`; nothing when an entry has no valid
// number or nothing is left.
std::optional<std::vector<std::uint32_t>> screenshotWindowIDs(const std::vector<std::optional<std::int64_t>>& list,
                                                              const std::set<std::uint32_t>& excluded);

std::set<std::uint32_t> unresolvedVisibleScreenshotExclusions(const std::set<std::uint32_t>& requested,
                                                              const std::set<std::uint32_t>& available,
                                                              const std::set<std::uint32_t>& onScreen);

// Waits for the one frame that `start` delivers through its callback (image
// or error; neither counts as a missing image), at most `timeout`. Late
// callbacks are ignored. Blocks the calling thread: never the main thread.
using FrameCallback = std::function<void(std::optional<QImage>, std::optional<CaptureError>)>;
std::expected<QImage, CaptureError> awaitScreenshotFrame(const std::function<void(FrameCallback)>& start,
                                                         std::chrono::milliseconds timeout = kScreenshotFrameTimeout);

// Runs `work` on the main thread and waits for it (at once when called there,
// or when there is no application).
void runOnMainThread(const std::function<void()>& work);

// One area capture bracketed by the registry's screenshot count: the filtered
// routine with the requested ids and the registry's, else the unfiltered one.
// Call from a worker thread; the registry is used on the main thread.
CaptureResult coordinateAreaCapture(ScreenshotWindowRegistry& registry, const std::set<std::uint32_t>& requested,
                                    const std::function<CaptureResult()>& unfiltered,
                                    const std::function<CaptureResult(const std::set<std::uint32_t>&)>& filtered);

// A single frame of one display's area without the given windows; refuses
// when it cannot tell that the windows to hide are hidden.
CaptureResult captureAreaExcludingWindows(CaptureSource& source, ScreenshotWindowRegistry& registry,
                                          const QRectF& rect, std::optional<std::uint32_t> displayId,
                                          const std::set<std::uint32_t>& requested, bool requireAll = false,
                                          std::chrono::milliseconds timeout = kScreenshotFrameTimeout);

// The area composed from the on-screen window list without `excluded`.
CaptureResult captureAreaUsingWindowList(CaptureSource& source, const QRectF& rect,
                                         const std::set<std::uint32_t>& excluded);

}  // namespace marvokel::daemon
