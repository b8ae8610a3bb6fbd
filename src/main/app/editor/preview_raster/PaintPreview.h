#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <array>
#include <cstdint>

class QPainter;

namespace marvokel::editor {
struct EditorCanvasState;
}

namespace marvokel::preview_raster {

// What the canvas hands the preview painter besides its state: colours,
// where document point (0, 0) is in the window, and the stage layout it
// computed for this frame.
struct PreviewPaintInput {
  QColor selection;  // at 80 % of the theme colour's alpha
  std::array<std::uint8_t, 3> stage_rgb{};
  std::array<std::uint8_t, 3> box_rgb{};
  bool raster_flag = false;
  QPointF origin;            // window position of document point (0, 0)
  double device_scale = 1;   // the window's scale factor
  bool backdrop = false;     // the stage draws a backdrop around the image
  QPointF image_position;    // the image's position in the composed stage
  QPointF source_offset;     // with a layered stage: document (0, 0) in the stage raster's pixels
  QSizeF outer_size;         // the composed stage size
  bool needs_frame_layer = false;
  bool stroke_frame = false;
};

// Paints every annotation layer of one canvas for this frame, then evicts
// stale cache entries and releases retired images. UI thread, during paint.
void paint_preview(QPainter& painter, const editor::EditorCanvasState& state, const PreviewPaintInput& input);

}  // namespace marvokel::preview_raster
