#include "app/editor/image_tiles/ImageTiles.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace marvokel::image_tiles {

std::vector<ImageTile> split_tiles(const QImage& source) {
  std::vector<ImageTile> tiles;
  if (source.isNull()) return tiles;
  const auto w = std::uint32_t(source.width());
  const auto h = std::uint32_t(source.height());
  if (w <= kMaxImageSide && h <= kMaxImageSide) return tiles;
  const QImage image = source.format() == QImage::Format_ARGB32 ? source : source.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return tiles;

  for (std::uint32_t y = 0; y < h; y += kTileSize) {
    for (std::uint32_t x = 0; x < w; x += kTileSize) {
      const std::uint32_t own_w = std::min(w, x + kTileSize) - x;
      const std::uint32_t own_h = std::min(h, y + kTileSize) - y;
      const std::uint32_t left = x < kTileOverlap ? 0 : x - kTileOverlap;
      const std::uint32_t top = y < kTileOverlap ? 0 : y - kTileOverlap;
      const std::uint32_t right = std::min(w, x + kTileSize + kTileOverlap);
      const std::uint32_t bottom = std::min(h, y + kTileSize + kTileOverlap);
      QImage piece(int(right - left), int(bottom - top), QImage::Format_ARGB32);
      if (piece.isNull()) return {};
      for (std::uint32_t row = top; row < bottom; ++row) {
        std::memcpy(piece.scanLine(int(row - top)), image.constScanLine(int(row)) + std::size_t(left) * 4,
                    std::size_t(right - left) * 4);
      }
      tiles.push_back(ImageTile{ui_image::make_ui_image(std::move(piece)), x, y, own_w, own_h, x - left, y - top});
    }
  }
  return tiles;
}

void paint_tiles(QPainter& painter, const std::vector<ImageTile>& tiles, QSizeF reference, QRectF target) {
  if (reference.width() <= 0 || reference.height() <= 0) return;
  const double sx = target.width() / reference.width();
  const double sy = target.height() / reference.height();
  for (const auto& tile : tiles) {
    if (!tile.image) continue;
    const QRectF own(target.x() + tile.x * sx, target.y() + tile.y * sy, tile.width * sx, tile.height * sy);
    const QRectF extended(target.x() + (double(tile.x) - tile.overlap_x) * sx,
                          target.y() + (double(tile.y) - tile.overlap_y) * sy, tile.image->width() * sx,
                          tile.image->height() * sy);
    painter.save();
    painter.setClipRect(own, Qt::IntersectClip);
    painter.drawImage(extended, tile.image->pixels);
    painter.restore();
  }
}

}  // namespace marvokel::image_tiles
