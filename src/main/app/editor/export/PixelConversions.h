#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/image_tiles/UiImage.h"
#include "app/render/images/DecodedImage.h"

// Conversions between decoded images, premultiplied pixel buffers (the
// canvas's QImage, Format_RGBA8888_Premultiplied) and display images
// (straight BGRA, Format_ARGB32), with the exact integer formulas the
// export relies on (Qt's own conversions round differently).
namespace marvokel::window {

struct PremultipliedPixmap {
  QImage pixmap;
  bool opaque = false;  // every converted pixel had alpha 255
};

// A buffer of max(w, 1) × max(h, 1) from straight RGBA8: alpha 255 copies,
// alpha 0 gives zeros, else each colour becomes c × a / 255 truncated.
// None when the buffer cannot be allocated or the bytes are too few.
std::optional<PremultipliedPixmap> premultiplied_with_opacity(std::uint32_t width, std::uint32_t height,
                                                               const std::vector<std::uint8_t>& rgba);
// Any decoded image, converted to RGBA8 first.
std::optional<PremultipliedPixmap> image_to_pixmap(const images::DecodedImage& image);
std::optional<QImage> to_pixmap(const images::DecodedImage& image);

// (v × 255 + floor(a / 2)) / a, capped at 255.
inline std::uint8_t unpremultiply_channel(std::uint8_t v, std::uint8_t a) {
  const std::uint32_t value = (std::uint32_t(v) * 255 + a / 2) / a;
  return std::uint8_t(value > 255 ? 255 : value);
}

// Straight RGBA8 of the same size.
std::optional<images::DecodedImage> pixmap_to_rgba(const QImage& pixmap);

// The buffer shown at most 1024 pixels on its longer side.
ui_image::SharedUiImage display_image_max_1024(const QImage& pixmap);

// One tile of a buffer too large to show as one image.
struct DisplayTile {
  ui_image::SharedUiImage image;
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t left_overlap = 0, top_overlap = 0;
};
inline constexpr std::uint32_t kDisplayTileSize = 8192;
inline constexpr std::uint32_t kDisplayTileOverlap = 3;
// 8192-pixel cells with up to 3 pixels of their neighbours, over an opaque
// colour; none when any tile cannot be allocated.
std::optional<std::vector<DisplayTile>> display_tiles(const QImage& pixmap, std::array<std::uint8_t, 3> rgb);

}  // namespace marvokel::window

namespace marvokel::exporting {

// The display image of a buffer: un-premultiplied, red and blue swapped, in
// row bands on scoped worker threads for large buffers. Null pixels when
// the image cannot be allocated.
ui_image::SharedUiImage render_parallel(const QImage& pixmap);
// The conversion of rows [begin, end) into `out` (Format_ARGB32, same size).
void render_rows(const QImage& pixmap, QImage& out, std::uint32_t begin, std::uint32_t end);

}  // namespace marvokel::exporting
