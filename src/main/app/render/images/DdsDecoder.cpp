#include <squish.h>

#include <bit>
#include <cstring>

#include "app/render/images/FormatDecoder.h"

// DDS: the top mip level of DXT1, DXT3 and DXT5 (BC1-3) textures and of
// uncompressed 24- and 32-bit RGB(A), as Rgba8.
namespace marvokel::images {

namespace {

constexpr std::size_t kDataOffset = 128;
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCc = 0x4, kRgb = 0x40;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

ImageDecodeError rejected(const char* text) { return ImageDecodeError::rejected(text); }

// Value of the masked bits scaled to 0..255.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 255;
  const std::uint32_t shift = std::uint32_t(std::countr_zero(mask));
  const std::uint32_t max = mask >> shift;
  return std::uint8_t((std::uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
}

class DdsDecoder final : public FormatDecoder {
 public:
  std::span<const std::uint8_t> data;
  int squish_flags = 0;  // 0 for uncompressed
  std::uint32_t bit_count = 0;
  std::uint32_t masks[4] = {};
  bool alpha = false;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    if (squish_flags) {
      const std::size_t needed =
          std::size_t(squish::GetStorageRequirements(int(width), int(height), squish_flags));
      if (data.size() < needed) return std::unexpected(rejected("DDS data ends early"));
      squish::DecompressImage(out.data(), int(width), int(height), data.data(), squish_flags);
      return {};
    }
    const std::size_t bpp = bit_count / 8;
    const std::size_t stride = (std::size_t(width) * bpp);
    if (data.size() < stride * height) return std::unexpected(rejected("DDS data ends early"));
    for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, data.data() + i * bpp, bpp);
      std::uint8_t* px = out.data() + i * 4;
      px[0] = channel(pixel, masks[0]);
      px[1] = channel(pixel, masks[1]);
      px[2] = channel(pixel, masks[2]);
      px[3] = alpha ? channel(pixel, masks[3]) : 255;
    }
    return {};
  }
};

}  // namespace

DecoderResult make_dds_decoder(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDataOffset || le32(bytes.data() + 4) != 124) return std::unexpected(rejected("invalid DDS header"));
  auto decoder = std::make_unique<DdsDecoder>();
  decoder->height = le32(bytes.data() + 12);
  decoder->width = le32(bytes.data() + 16);
  const std::uint32_t flags = le32(bytes.data() + 80);
  decoder->data = bytes.subspan(kDataOffset);
  if (decoder->width == 0 || decoder->height == 0 || decoder->width > INT32_MAX || decoder->height > INT32_MAX) {
    return std::unexpected(rejected("invalid DDS size"));
  }
  if (flags & kFourCc) {
    const std::string_view four_cc(reinterpret_cast<const char*>(bytes.data() + 84), 4);
    if (four_cc == "DXT1") decoder->squish_flags = squish::kDxt1;
    else if (four_cc == "DXT3") decoder->squish_flags = squish::kDxt3;
    else if (four_cc == "DXT5") decoder->squish_flags = squish::kDxt5;
    else return std::unexpected(rejected("unsupported DDS compression"));
  } else if (flags & kRgb) {
    decoder->bit_count = le32(bytes.data() + 88);
    if (decoder->bit_count != 24 && decoder->bit_count != 32) return std::unexpected(rejected("unsupported DDS bit depth"));
    for (int i = 0; i < 4; ++i) decoder->masks[i] = le32(bytes.data() + 92 + 4 * i);
    decoder->alpha = (flags & kAlphaPixels) && decoder->masks[3];
  } else {
    return std::unexpected(rejected("unsupported DDS pixel format"));
  }
  decoder->layout = PixelLayout::Rgba8;
  return decoder;
}

}  // namespace marvokel::images
