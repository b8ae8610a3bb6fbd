#include "app/render/images/ExifOrientation.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace marvokel::images {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

bool starts_with(Bytes bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

std::uint32_t big32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint32_t little32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 | b[at];
}

// The orientation entry of the first directory of a TIFF structure (an EXIF
// block is one); 1 when absent or out of bounds.
int tiff_orientation(Bytes tiff) {
  if (tiff.size() < 8) return 1;
  const bool little = starts_with(tiff, "II");
  if (!little && !starts_with(tiff, "MM")) return 1;
  const auto u16 = [&](std::size_t at) -> std::uint16_t {
    return little ? std::uint16_t(tiff[at] | tiff[at + 1] << 8) : std::uint16_t(tiff[at] << 8 | tiff[at + 1]);
  };
  if (u16(2) != 42) return 1;
  const std::uint32_t ifd = little ? little32(tiff, 4) : big32(tiff, 4);
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const std::size_t count = u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > tiff.size()) return 1;
    if (u16(entry) != kOrientationTag) continue;
    if (u16(entry + 2) != kShortType) return 1;
    const int value = u16(entry + 8);  // a single short sits first in the value field
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

int jpeg_orientation(Bytes b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return 1;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return 1;  // the image data starts: no EXIF before it
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
    if (length < 2 || at + 2 + length > b.size()) return 1;
    const Bytes segment = b.subspan(at + 4, length - 2);
    if (marker == 0xE1 && starts_with(segment, std::string_view("Exif\0\0", 6))) return tiff_orientation(segment.subspan(6));
    at += 2 + length;
  }
  return 1;
}

int png_orientation(Bytes b) {
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint32_t length = big32(b, at);
    if (length > b.size() - at - 12) return 1;
    const Bytes type = b.subspan(at + 4, 4);
    if (starts_with(type, "eXIf")) return tiff_orientation(b.subspan(at + 8, length));
    if (starts_with(type, "IEND")) return 1;
    at += 12 + std::size_t(length);
  }
  return 1;
}

int webp_orientation(Bytes b) {
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = little32(b, at + 4);
    if (size > b.size() - at - 8) return 1;
    if (starts_with(b.subspan(at, 4), "EXIF")) {
      Bytes exif = b.subspan(at + 8, size);
      // Some writers keep JPEG's "Exif\0\0" in front of the block.
      if (starts_with(exif, std::string_view("Exif\0\0", 6))) exif = exif.subspan(6);
      return tiff_orientation(exif);
    }
    at += 8 + std::size_t(size) + (size & 1);
  }
  return 1;
}

}  // namespace

int exif_orientation(Bytes bytes) {
  if (starts_with(bytes, "\xFF\xD8\xFF")) return jpeg_orientation(bytes);
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return png_orientation(bytes);
  if (starts_with(bytes, "RIFF") && bytes.size() >= 12 && starts_with(bytes.subspan(8), "WEBP")) {
    return webp_orientation(bytes);
  }
  if (starts_with(bytes, std::string_view("II*\0", 4)) || starts_with(bytes, std::string_view("MM\0*", 4))) {
    return tiff_orientation(bytes);
  }
  return 1;
}

void orient(DecodedImage& image, int orientation) {
  if (orientation < 2 || orientation > 8) return;
  const std::size_t w = image.width, h = image.height, size = bytes_per_pixel(image.layout);
  const bool swaps = orientation >= 5;
  const std::size_t out_w = swaps ? h : w, out_h = swaps ? w : h;
  std::vector<std::uint8_t> out(image.bytes.size());
  for (std::size_t oy = 0; oy < out_h; ++oy) {
    for (std::size_t ox = 0; ox < out_w; ++ox) {
      std::size_t x = 0, y = 0;  // the stored pixel shown at (ox, oy)
      switch (orientation) {
        case 2: x = w - 1 - ox; y = oy; break;
        case 3: x = w - 1 - ox; y = h - 1 - oy; break;
        case 4: x = ox; y = h - 1 - oy; break;
        case 5: x = oy; y = ox; break;
        case 6: x = oy; y = h - 1 - ox; break;
        case 7: x = w - 1 - oy; y = h - 1 - ox; break;
        case 8: x = w - 1 - oy; y = ox; break;
      }
      std::memcpy(&out[(oy * out_w + ox) * size], &image.bytes[(y * w + x) * size], size);
    }
  }
  image.bytes = std::move(out);
  image.width = static_cast<std::uint32_t>(out_w);
  image.height = static_cast<std::uint32_t>(out_h);
}

}  // namespace marvokel::images
