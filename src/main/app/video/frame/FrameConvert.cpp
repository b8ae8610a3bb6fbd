#include "app/video/frame/FrameConvert.h"

#include <cstring>

namespace marvokel::frame {

void swap_red_blue(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  const std::size_t pixels = std::min(source.size(), destination.size()) / 4;
  const std::uint8_t* s = source.data();
  std::uint8_t* d = destination.data();
  for (std::size_t i = 0; i < pixels; ++i, s += 4, d += 4) {
    const std::uint8_t b = s[0], g = s[1], r = s[2], a = s[3];
    d[0] = r;
    d[1] = g;
    d[2] = b;
    d[3] = a;
  }
}

bool bgra_to_rgba(const decoder::DecodedFrame& frame, QImage& destination) {
  const auto bytes = frame.bytes();
  const std::uint32_t w = std::max<std::uint32_t>(frame.width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(frame.height, 1);
  if (destination.isNull() || static_cast<std::uint32_t>(destination.width()) != w ||
      static_cast<std::uint32_t>(destination.height()) != h ||
      static_cast<std::size_t>(destination.sizeInBytes()) != bytes.size())
    return false;
  // A 4-byte format has no row padding, so the whole image is one span.
  swap_red_blue(bytes, std::span<std::uint8_t>(destination.bits(), static_cast<std::size_t>(destination.sizeInBytes())));
  return true;
}

std::optional<QImage> to_pixmap(const decoder::DecodedFrame& frame) {
  QImage pixmap(static_cast<int>(std::max<std::uint32_t>(frame.width, 1)),
                static_cast<int>(std::max<std::uint32_t>(frame.height, 1)), QImage::Format_RGBA8888_Premultiplied);
  if (pixmap.isNull()) return std::nullopt;
  if (!bgra_to_rgba(frame, pixmap)) return std::nullopt;
  return pixmap;
}

}  // namespace marvokel::frame
