#include <cstring>

#include "app/render/images/FormatDecoder.h"

// ICO: the largest image of the directory, either an embedded PNG or a
// bottom-up DIB with its AND mask, as Rgba8.
namespace marvokel::images {

namespace {

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

ImageDecodeError rejected(const char* text) { return ImageDecodeError::rejected(text); }

class DibDecoder final : public FormatDecoder {
 public:
  std::span<const std::uint8_t> dib;  // starts at the BITMAPINFOHEADER
  std::uint32_t bit_count = 0;
  std::uint32_t palette_size = 0;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    const std::size_t header = le32(dib.data());
    const std::uint8_t* palette = dib.data() + header;
    const std::size_t color_stride = (std::size_t(width) * bit_count + 31) / 32 * 4;
    const std::size_t mask_stride = (std::size_t(width) + 31) / 32 * 4;
    const std::size_t colors_at = header + std::size_t(palette_size) * 4;
    const std::size_t mask_at = colors_at + color_stride * height;
    if (dib.size() < mask_at) return std::unexpected(rejected("ICO image data ends early"));
    const bool has_mask = bit_count != 32 && dib.size() >= mask_at + mask_stride * height;
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = dib.data() + colors_at + std::size_t(height - 1 - y) * color_stride;
      const std::uint8_t* mask = dib.data() + mask_at + std::size_t(height - 1 - y) * mask_stride;
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* px = out.data() + (std::size_t(y) * width + x) * 4;
        if (bit_count == 32 || bit_count == 24) {
          const std::uint8_t* s = row + std::size_t(x) * (bit_count / 8);
          px[0] = s[2];
          px[1] = s[1];
          px[2] = s[0];
          px[3] = bit_count == 32 ? s[3] : 255;
        } else {
          const std::size_t bit = std::size_t(x) * bit_count;
          const std::uint32_t index = (row[bit / 8] >> (8 - bit_count - bit % 8)) & ((1u << bit_count) - 1);
          if (index >= palette_size) return std::unexpected(rejected("ICO palette index out of range"));
          px[0] = palette[index * 4 + 2];
          px[1] = palette[index * 4 + 1];
          px[2] = palette[index * 4];
          px[3] = 255;
        }
        if (has_mask && ((mask[x / 8] >> (7 - x % 8)) & 1)) px[3] = 0;
      }
    }
    return {};
  }
};

}  // namespace

DecoderResult make_ico_decoder(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6) return std::unexpected(rejected("ICO header too short"));
  const std::uint32_t count = le16(bytes.data() + 4);
  if (count == 0 || bytes.size() < 6 + std::size_t(count) * 16) return std::unexpected(rejected("ICO directory too short"));
  // The largest entry; among equal sizes the deepest.
  std::size_t best = 0;
  std::uint64_t best_score = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = bytes.data() + 6 + std::size_t(i) * 16;
    const std::uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    const std::uint64_t score = (w * h) << 16 | le16(e + 6);
    if (score > best_score) best_score = score, best = i;
  }
  const std::uint8_t* entry = bytes.data() + 6 + best * 16;
  const std::size_t size = le32(entry + 8), offset = le32(entry + 12);
  if (offset > bytes.size() || size > bytes.size() - offset) return std::unexpected(rejected("ICO entry out of range"));
  const auto data = bytes.subspan(offset, size);
  if (data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return make_png_decoder(data);
  if (data.size() < 40 || le32(data.data()) < 40 || le32(data.data()) > data.size()) {
    return std::unexpected(rejected("invalid ICO bitmap header"));
  }
  auto decoder = std::make_unique<DibDecoder>();
  decoder->dib = data;
  const auto width = std::int32_t(le32(data.data() + 4));
  const auto double_height = std::int32_t(le32(data.data() + 8));
  decoder->bit_count = le16(data.data() + 14);
  const std::uint32_t compression = le32(data.data() + 16);
  std::uint32_t colors_used = le32(data.data() + 32);
  if (width <= 0 || double_height <= 0 || compression != 0) return std::unexpected(rejected("unsupported ICO bitmap"));
  switch (decoder->bit_count) {
    case 1:
    case 4:
    case 8: decoder->palette_size = colors_used ? colors_used : 1u << decoder->bit_count; break;
    case 24:
    case 32: decoder->palette_size = 0; break;
    default: return std::unexpected(rejected("unsupported ICO bit depth"));
  }
  if (decoder->palette_size > 256 ||
      le32(data.data()) + std::size_t(decoder->palette_size) * 4 > data.size()) {
    return std::unexpected(rejected("invalid ICO palette"));
  }
  decoder->width = std::uint32_t(width);
  decoder->height = std::uint32_t(double_height / 2);
  if (decoder->height == 0) return std::unexpected(rejected("invalid ICO bitmap height"));
  decoder->layout = PixelLayout::Rgba8;
  return decoder;
}

}  // namespace marvokel::images
