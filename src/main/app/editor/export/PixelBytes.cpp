#include "app/editor/export/PixelBytes.h"

#include <atomic>
#include <cstring>

#include <QBuffer>
#include <QImageWriter>

namespace marvokel::exporting {

bool all_opaque(std::span<const std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return false;
  return true;
}

std::vector<std::uint8_t> drop_alpha(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return rgb;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                                                  std::span<const std::uint8_t> rgb, int quality) {
  if (width == 0 || height == 0 || width > 65500 || height > 65500)
    return std::unexpected(std::string("JPEG images are limited to 65500 pixels a side"));
  if (rgb.size() < std::size_t(width) * height * 3) return std::unexpected(std::string("too few pixels"));
  // Wraps the caller's bytes without copying; the writer only reads them.
  const QImage image(rgb.data(), int(width), int(height), qsizetype(width) * 3, QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(image)) return std::unexpected(writer.errorString().toStdString());
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::uint64_t next_ui_image_id() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

UiImage to_ui_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  QImage image(int(width), int(height), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  const std::size_t row_bytes = std::size_t(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* out = image.scanLine(int(y));
    const std::size_t offset = row_bytes * y;
    const std::size_t available = offset < rgba.size() ? std::min(row_bytes, rgba.size() - offset) : 0;
    std::memcpy(out, rgba.data() + offset, available);
    std::memset(out + available, 0, row_bytes - available);
    for (std::size_t x = 0; x + 4 <= available; x += 4) std::swap(out[x], out[x + 2]);
  }
  return {std::move(image), next_ui_image_id()};
}

}  // namespace marvokel::exporting
