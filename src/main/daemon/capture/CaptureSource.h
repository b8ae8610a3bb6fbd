#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRectF>

namespace marvokel::daemon {

// One display as captures see it: its id on the wire, its area in global
// points (top-left origin, y down) and its pixels per point.
struct CaptureDisplay {
  std::uint32_t id = 0;
  QRectF bounds;
  double scale = 1.0;
};

// A display area, as a capture of one display asks for it: `sourceRect` in
// points relative to the display's top-left corner, `width` by `height` pixels.
struct ScreenshotCaptureGeometry {
  QRectF sourceRect;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// What the screen offers to captures. The system's own source talks to the X
// server; tests hand in synthetic ones. Any thread.
class CaptureSource {
 public:
  virtual ~CaptureSource() = default;

  // Whether captures can leave windows out (the X server keeps window contents).
  virtual bool canExcludeWindows() = 0;
  // The displays, primary first.
  virtual std::vector<CaptureDisplay> displays() = 0;
  // Those of `ids` that a capture can leave out (existing; with
  // `onScreenOnly`, shown). Nothing when the windows cannot be read.
  virtual std::optional<std::set<std::uint32_t>> shareableWindows(const std::set<std::uint32_t>& ids,
                                                                  bool onScreenOnly) = 0;
  // The ids of the windows on screen, front first; nothing when the list cannot be read.
  // An entry without a readable number is nothing.
  virtual std::optional<std::vector<std::optional<std::int64_t>>> onScreenWindowList() = 0;
  // The screen inside `rect` (global points), leaving out `leaveOut` and the
  // windows marked for exclusion. Nothing when it cannot be read.
  virtual std::optional<QImage> captureScreen(const QRectF& rect, const std::set<std::uint32_t>& leaveOut) = 0;
  // One display's area at the geometry's pixel size, without `leaveOut`.
  virtual std::optional<QImage> captureDisplay(const CaptureDisplay& display, const ScreenshotCaptureGeometry& geometry,
                                               const std::set<std::uint32_t>& leaveOut) = 0;
  // Only the windows `ids` lists, inside `rect`.
  virtual std::optional<QImage> captureWindows(const QRectF& rect, const std::vector<std::uint32_t>& ids) = 0;
  // One window's own area without the window manager's frame.
  virtual std::optional<QImage> captureWindow(std::uint32_t id) = 0;
};

}  // namespace marvokel::daemon
