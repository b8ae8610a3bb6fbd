#pragma once

#include <QImage>
#include <optional>
#include <span>

#include "app/render/RasterCanvas.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/timemap/TimeMap.h"
#include "app/windows/video_editor/model/StyleSettings.h"

// The camera picture in a bubble over the frame: sized, shaped and placed by
// the camera style, shrunk while the screen is zoomed, faded while the
// recorded cursor passes over it.
namespace marvokel::composition {

// Output pixels.
struct CameraRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double radius = 0;
  bool operator==(const CameraRect&) const = default;
};

// Passed as `zoom_flag` when the zoom level is not to be considered.
inline constexpr int kCameraIgnoreZoom = 2;

CameraRect camera_rect(const model::CameraStyle& style, int zoom_flag, double width, double height, double zoom_level);

struct NormalizedPoint {
  double x = 0;
  double y = 0;
  bool operator==(const NormalizedPoint&) const = default;
};

// The recorded cursor at source time `time` (raw, no smoothing): clamped to
// the first and last events, linear in between. None without events.
std::optional<NormalizedPoint> camera_position_at(std::span<const recorder::CursorEvent> events, double time);

// The zoom view that a cursor position is compared in.
struct CameraZoomView {
  bool active = false;
  double offset_x = 0;
  double offset_y = 0;
  double level = 1;
};

NormalizedPoint to_zoomed_view(const CameraZoomView& view, NormalizedPoint p);

// The point (fractions of the output) within the rectangle widened by 0.05 on every side.
bool point_in_camera_rect(const CameraRect& rect, NormalizedPoint p, double width, double height);

// The bubble's opacity at timeline time tl: 0 (not drawn) while the cursor is
// over it, fading out when it comes within 150 ms and back in over 200 ms
// after it leaves; 1 without cursor data or when tl does not map.
double camera_opacity(const std::optional<recorder::CursorData>& cursor, std::span<const video_export::TimeMapEntry> map,
                      double tl, const CameraRect& rect, const CameraZoomView& view, double width, double height);

// Draws the picture into the bubble at `opacity` (shadow band outside the
// bubble only, cover-scaled, mirrored when asked).
void draw_camera_bubble(canvas::RasterCanvas& canvas, const QImage& picture, const CameraRect& rect,
                        const model::CameraStyle& style, double opacity, canvas::ShadowCache* shadow_cache);

}  // namespace marvokel::composition
