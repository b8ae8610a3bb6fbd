#pragma once

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <vector>

#include "app/editor/image_tiles/UiImage.h"

class QPainter;

namespace marvokel::image_tiles {

// Largest side handed to the screen as one image; larger images go as tiles.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint32_t kTileSize = 8192;
// Margin pixels each tile carries beyond its own rectangle, so neighbouring
// tiles sample the same pixels at their shared edges.
inline constexpr std::uint32_t kTileOverlap = 3;

// One tile of a large image. `image` holds the tile's own rectangle plus its
// margins: overlap_x columns left of x and overlap_y rows above y (0 at the
// image's left or top edge), and up to kTileOverlap beyond the right and bottom.
struct ImageTile {
  ui_image::SharedUiImage image;
  std::uint32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t overlap_x = 0, overlap_y = 0;
};

// Cuts an image wider or taller than kMaxImageSide into tiles, row by row,
// left to right; empty for smaller images and for a null image. The pixels
// are copied unchanged (4 bytes a pixel; the input is taken as ARGB32).
std::vector<ImageTile> split_tiles(const QImage& image);

// Draws tiles of an image whose full size is `reference` (pixels) into
// `target` (painter coordinates): each tile image at its margin-extended
// place, clipped to the tile's own rectangle.
void paint_tiles(QPainter& painter, const std::vector<ImageTile>& tiles, QSizeF reference, QRectF target);

}  // namespace marvokel::image_tiles
