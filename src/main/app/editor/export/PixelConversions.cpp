#include "app/editor/export/PixelConversions.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/render/CanvasBands.h"
#include "app/render/ScopedWorkers.h"

namespace marvokel::window {

namespace {

QImage allocate(std::uint32_t width, std::uint32_t height, QImage::Format format) {
  if (width > std::uint32_t(INT32_MAX) || height > std::uint32_t(INT32_MAX)) return {};
  QImage image(int(width), int(height), format);
  return image;  // null when Qt could not allocate it
}

}  // namespace

std::optional<PremultipliedPixmap> premultiplied_with_opacity(std::uint32_t width, std::uint32_t height,
                                                               const std::vector<std::uint8_t>& rgba) {
  if (rgba.size() < std::size_t(width) * height * 4) return std::nullopt;
  QImage pixmap = allocate(std::max(width, 1u), std::max(height, 1u), QImage::Format_RGBA8888_Premultiplied);
  if (pixmap.isNull()) return std::nullopt;
  pixmap.fill(Qt::transparent);
  bool opaque = true;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = rgba.data() + std::size_t(y) * width * 4;
    std::uint8_t* dst = pixmap.scanLine(int(y));
    for (std::uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
      const std::uint32_t a = src[3];
      if (a == 255) {
        std::memcpy(dst, src, 4);
        continue;
      }
      opaque = false;
      if (a == 0) {
        std::memset(dst, 0, 4);
        continue;
      }
      dst[0] = std::uint8_t(src[0] * a / 255);
      dst[1] = std::uint8_t(src[1] * a / 255);
      dst[2] = std::uint8_t(src[2] * a / 255);
      dst[3] = std::uint8_t(a);
    }
  }
  return PremultipliedPixmap{std::move(pixmap), opaque};
}

std::optional<PremultipliedPixmap> image_to_pixmap(const images::DecodedImage& image) {
  auto rgba = images::to_rgba8(image);
  if (!rgba) return std::nullopt;
  return premultiplied_with_opacity(image.width, image.height, *rgba);
}

std::optional<QImage> to_pixmap(const images::DecodedImage& image) {
  auto converted = image_to_pixmap(image);
  if (!converted) return std::nullopt;
  return std::move(converted->pixmap);
}

std::optional<images::DecodedImage> pixmap_to_rgba(const QImage& pixmap) {
  const auto width = std::uint32_t(pixmap.width()), height = std::uint32_t(pixmap.height());
  images::DecodedImage image{width, height, images::PixelLayout::Rgba8, {}};
  try {
    image.bytes.resize(std::size_t(width) * height * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = pixmap.constScanLine(int(y));
    std::uint8_t* dst = image.bytes.data() + std::size_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
      const std::uint8_t a = src[3];
      if (a == 255) {
        std::memcpy(dst, src, 4);
      } else if (a == 0) {
        std::memset(dst, 0, 4);
      } else {
        dst[0] = unpremultiply_channel(src[0], a);
        dst[1] = unpremultiply_channel(src[1], a);
        dst[2] = unpremultiply_channel(src[2], a);
        dst[3] = a;
      }
    }
  }
  return image;
}

ui_image::SharedUiImage display_image_max_1024(const QImage& pixmap) {
  const int longer = std::max(pixmap.width(), pixmap.height());
  if (longer <= 1024) return exporting::render_parallel(pixmap);
  const double e = 1024.0 / longer;
  const int w = std::max(1, int(std::round(pixmap.width() * e)));
  const int h = std::max(1, int(std::round(pixmap.height() * e)));
  QImage scaled(w, h, QImage::Format_RGBA8888_Premultiplied);
  if (scaled.isNull()) return nullptr;
  scaled.fill(Qt::transparent);
  {
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, w, h), pixmap);
  }
  return exporting::render_parallel(scaled);
}

std::optional<std::vector<DisplayTile>> display_tiles(const QImage& pixmap, std::array<std::uint8_t, 3> rgb) {
  std::vector<DisplayTile> tiles;
  const auto width = std::uint32_t(pixmap.width()), height = std::uint32_t(pixmap.height());
  const QColor fill(rgb[0], rgb[1], rgb[2]);
  for (std::uint32_t y = 0; y < height; y += kDisplayTileSize) {
    for (std::uint32_t x = 0; x < width; x += kDisplayTileSize) {
      const std::uint32_t cell_w = std::min(kDisplayTileSize, width - x);
      const std::uint32_t cell_h = std::min(kDisplayTileSize, height - y);
      const std::uint32_t left = std::min(kDisplayTileOverlap, x);
      const std::uint32_t top = std::min(kDisplayTileOverlap, y);
      const std::uint32_t right = std::min(kDisplayTileOverlap, width - x - cell_w);
      const std::uint32_t bottom = std::min(kDisplayTileOverlap, height - y - cell_h);
      QImage tile = allocate(left + cell_w + right, top + cell_h + bottom, QImage::Format_RGBA8888_Premultiplied);
      if (tile.isNull()) return std::nullopt;
      tile.fill(fill);
      {
        QPainter painter(&tile);
        painter.drawImage(QPoint(0, 0), pixmap,
                          QRect(int(x - left), int(y - top), tile.width(), tile.height()));
      }
      auto image = exporting::render_parallel(tile);
      if (!image || image->pixels.isNull()) return std::nullopt;
      tiles.push_back({std::move(image), x, y, cell_w, cell_h, left, top});
    }
  }
  return tiles;
}

}  // namespace marvokel::window

namespace marvokel::exporting {

void render_rows(const QImage& pixmap, QImage& out, std::uint32_t begin, std::uint32_t end) {
  const auto width = std::uint32_t(pixmap.width());
  for (std::uint32_t y = begin; y < end; ++y) {
    const std::uint8_t* src = pixmap.constScanLine(int(y));
    // Format_ARGB32 is B, G, R, A in memory on little-endian machines.
    std::uint8_t* dst = out.scanLine(int(y));
    for (std::uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
      const std::uint8_t a = src[3];
      if (a == 255) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      } else if (a == 0) {
        dst[0] = dst[1] = dst[2] = 0;
      } else {
        dst[0] = window::unpremultiply_channel(src[2], a);
        dst[1] = window::unpremultiply_channel(src[1], a);
        dst[2] = window::unpremultiply_channel(src[0], a);
      }
      dst[3] = a;
    }
  }
}

ui_image::SharedUiImage render_parallel(const QImage& pixmap) {
  static_assert(std::endian::native == std::endian::little, "display images are BGRA in memory");
  QImage out(pixmap.width(), pixmap.height(), QImage::Format_ARGB32);
  if (out.isNull()) return nullptr;
  const auto height = std::uint32_t(pixmap.height());
  const std::size_t bands = canvas::parallel_chunks(std::uint32_t(pixmap.width()), height);
  if (bands <= 1) {
    render_rows(pixmap, out, 0, height);
  } else {
    render::run_chunked(height, bands, [&](std::size_t begin, std::size_t end) {
      render_rows(pixmap, out, std::uint32_t(begin), std::uint32_t(end));
    });
  }
  return ui_image::make_ui_image(std::move(out));
}

}  // namespace marvokel::exporting
