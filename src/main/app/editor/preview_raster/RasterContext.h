#pragma once

#include <QRectF>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/image_tiles/ImageTiles.h"
#include "app/editor/image_tiles/UiImage.h"

namespace marvokel::preview_raster {

// An image beneath the annotations: straight-alpha BGRA pixels and the
// position of document point (0, 0) in its pixels.
struct RasterSource {
  ui_image::SharedUiImage image;  // none: no pixels, only the size
  std::uint32_t width = 0, height = 0;
  double offset_x = 0, offset_y = 0;

  // Its rectangle in document units.
  QRectF document_rect() const { return QRectF(-offset_x, -offset_y, width, height); }
  bool has_pixels() const { return image && !image->pixels.isNull(); }
};

struct StageTilesContext {
  std::vector<image_tiles::ImageTile> tiles;
  std::int64_t offset_x = 0, offset_y = 0;
  std::uint32_t width = 0, height = 0;
};

// What lies beneath the annotations, built at every paint.
struct RasterContext {
  RasterSource source;
  std::optional<RasterSource> backdrop;
  std::optional<std::array<std::uint8_t, 3>> background;
  std::optional<StageTilesContext> stage_tiles;
  double image_scale = 1;
  bool rounding = false;
  bool stroke_frame = false;
  bool frame_layer = false;

  // The image whose pixels redactions sample, and its rectangle.
  const RasterSource& sampling_source() const {
    if (backdrop && (frame_layer || stage_tiles)) return *backdrop;
    return source;
  }
  QRectF sampling_area() const { return sampling_source().document_rect(); }
  QRectF raster_area() const {
    if (stage_tiles) {
      return QRectF(-double(stage_tiles->offset_x), -double(stage_tiles->offset_y), stage_tiles->width,
                    stage_tiles->height);
    }
    return sampling_area();
  }
};

}  // namespace marvokel::preview_raster
