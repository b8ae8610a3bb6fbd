#pragma once

#include <QRectF>
#include <array>
#include <optional>

class QPainter;

namespace marvokel::editor {

// Where the crop overlay's parts go, in window points relative to the box
// that holds the overlay.
struct CropOverlayLayout {
  // Dimming bands: left, right, above and below the selection.
  std::array<QRectF, 4> bands;
  // The selection rectangle, unclamped.
  QRectF selection;
  // Corner handles: top-left, top-right, bottom-left, bottom-right.
  std::array<QRectF, 4> handles;
  // The "Press Enter to crop" hint; none for a crop under 2 pixels a side.
  std::optional<QRectF> hint;
};

inline constexpr double kCropHandleSize = 8;
inline constexpr double kCropHintWidth = 136;
inline constexpr double kCropHintHeight = 28;

// Geometry of the crop overlay for origin (ox, oy), stage size W x H (window
// points), zoom and the crop rectangle (image pixels, width or height
// negative while dragged up or left).
CropOverlayLayout crop_overlay_layout(double ox, double oy, double stage_width, double stage_height, double zoom,
                                      QRectF crop);

// Paints the overlay laid out above.
void paint_crop_overlay(QPainter& painter, const CropOverlayLayout& layout);

}  // namespace marvokel::editor
