#pragma once

#include <QImage>
#include <optional>
#include <span>

#include "app/video/recorder/SideFiles.h"
#include "app/video/timemap/TimeMap.h"
#include "app/windows/video_editor/model/StyleSettings.h"

namespace marvokel::canvas {
class RasterCanvas;
}

// The cursor layer: the recorded pointer redrawn as a crisp vector cursor (or
// the user's picture) with press animation, idle hiding and motion blur. The
// compositor sets up the zoom transform and the screen clip around it.
namespace marvokel::composition {

struct CursorContext {
  const recorder::CursorData* cursor_data = nullptr;
  const model::CursorStyle* style = nullptr;
  std::span<const video_export::TimeMapEntry> time_map;
  double source_width = 0;
  double source_height = 0;
  // Added to the cursor's source-pixel position: (0, 0) inside the zoom
  // transform, else the content origin (plus the bezel with a device frame).
  double offset_x = 0;
  double offset_y = 0;
};

// Draws the cursor at timeline time tl, or nothing (no data, unmappable
// time, hidden when idle, no picture).
void draw_cursor(canvas::RasterCanvas& canvas, const CursorContext& context, double tl);

// A rectangle of the canvas's user space (left, top, right, bottom) that
// holds everything draw_cursor draws at tl with a transform of scale 1; none
// when it draws nothing for want of a position, a size or visibility.
struct CursorBounds {
  double left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<CursorBounds> cursor_bounds(const CursorContext& context, double tl);

// One cursor picture: hotspot (fractions) at (px, py), drawn size × size,
// scaled by `press_scale` about the hotspot, at `opacity` of the canvas alpha.
void draw_cursor_image(canvas::RasterCanvas& canvas, const QImage& picture, double px, double py, double size,
                       double press_scale, double hotspot_x, double hotspot_y, double opacity);

}  // namespace marvokel::composition
