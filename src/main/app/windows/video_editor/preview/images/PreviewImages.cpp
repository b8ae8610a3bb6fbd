#include "app/windows/video_editor/preview/images/PreviewImages.h"

#include <algorithm>
#include <cmath>

#include "app/editor/export/ImageSources.h"

namespace marvokel::preview {

namespace {

QImage from_premultiplied(std::span<const std::uint8_t> rgba, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      const std::uint32_t a = p[3];
      const auto straight = [a](std::uint32_t c) -> std::uint32_t {
        return a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
      };
      row[x] = (a << 24) | (straight(p[0]) << 16) | (straight(p[1]) << 8) | straight(p[2]);
    }
  }
  return image;
}

QImage from_straight(std::span<const std::uint8_t> rgba, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      row[x] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
  }
  return image;
}

}  // namespace

std::optional<QImage> render_image_from_pixmap(std::span<const std::uint8_t> rgba, int width, int height,
                                               bool premultiplied) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  return premultiplied ? from_premultiplied(rgba, width, height) : from_straight(rgba, width, height);
}

std::optional<QImage> image_thumbnail(const std::filesystem::path& path, double size) {
  window::SharedPixmap pixmap = window::load_cached_pixmap(path.string());
  if (!pixmap || pixmap->isNull()) return std::nullopt;
  const int width = pixmap->width();
  const int height = pixmap->height();
  const double longest = std::max(1.0, std::ceil(size * 2));
  const double scale = std::min(1.0, longest / std::max(width, height));
  QImage premultiplied = pixmap->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (scale < 1.0) {
    const int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
    premultiplied = premultiplied.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return premultiplied.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace marvokel::preview
