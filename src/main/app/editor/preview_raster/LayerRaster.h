#pragma once

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <optional>

#include "app/editor/image_tiles/UiImage.h"
#include "app/editor/preview_raster/RasterContext.h"
#include "app/render/RasterCanvas.h"

namespace marvokel::preview_raster {

// Largest layer, in pixels and per side.
inline constexpr double kMaxLayerPixels = 8388608;  // 2^23
inline constexpr double kMaxLayerSide = 16383;

// Pixel placement of a layer of document bounds at a scale.
struct LayerGeometry {
  double scale = 1;
  double px0 = 0, py0 = 0;
  std::uint32_t pixel_width = 1, pixel_height = 1;
  QRectF rect;  // document units

  friend bool operator==(const LayerGeometry&, const LayerGeometry&) = default;
};

// Fits the bounds (x0, y0)-(x1, y1) at the requested scale into the layer
// limits; none when the scale ends up not positive.
std::optional<LayerGeometry> layer_geometry(QRectF bounds, double requested_scale);

// A transparent canvas for the geometry, transformed from document units to
// its pixels, with the context's device region, grid origin and stroke frame.
std::optional<canvas::RasterCanvas> layer_canvas(const LayerGeometry& geometry, const RasterContext& context);
void apply_canvas_context(canvas::RasterCanvas& canvas, const LayerGeometry& geometry, const RasterContext& context);

// Premultiplied RGBA to a screen image (straight BGRA) with a new id.
ui_image::SharedUiImage to_screen_image(const QImage& pixmap);

// Straight BGRA pixels (a screen image) to premultiplied RGBA; `rounding`
// adds half before dividing.
QImage to_premultiplied_rgba(const QImage& bgra, QRect window, bool rounding);

// Draws the source (then the backdrop) beneath what the canvas holds, within
// the document rectangle r, one source pixel of margin on each side.
void draw_source_beneath(canvas::RasterCanvas& canvas, const RasterContext& context, QRectF r);

// Multiplies the layer by the stage-tile mask, so annotations stay beneath
// the stage tiles painted over them. Leaves the pixmap alone when the context
// has no stage tiles or a position falls outside its tile's pixels.
void apply_stage_tile_mask(QImage& pixmap, const LayerGeometry& geometry, const RasterContext& context);

}  // namespace marvokel::preview_raster
