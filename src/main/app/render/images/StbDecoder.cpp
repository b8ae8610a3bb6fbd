#include <stb_image.h>

#include <cstring>

#include <algorithm>
#include "app/render/images/FormatDecoder.h"

// BMP, TGA and Radiance HDR through stb_image.
namespace marvokel::images {

namespace {

struct StbPixels {
  void* data = nullptr;
  ~StbPixels() { stbi_image_free(data); }
};

std::string failure_text() {
  const char* reason = stbi_failure_reason();
  return reason ? reason : "the image could not be decoded";
}

// stb reads past the end of a short uncompressed TGA as black pixels: a
// file that cannot hold its pixels is refused instead.
bool tga_data_complete(std::span<const std::uint8_t> b, std::uint32_t w, std::uint32_t h) {
  if (b.size() < 18) return false;
  const std::uint32_t type = b[2];
  if (type != 1 && type != 2 && type != 3) return true;  // run-length data: the decoder's own checks
  const std::uint64_t palette = b[1] ? std::uint64_t(b[5] | b[6] << 8) * ((b[7] + 7u) / 8) : 0;
  const std::uint64_t needed = 18 + std::uint64_t(b[0]) + palette + std::uint64_t(w) * h * ((b[16] + 7u) / 8);
  return b.size() >= needed;
}

class StbDecoder final : public FormatDecoder {
 public:
  std::span<const std::uint8_t> bytes;
  bool hdr = false;
  int components = 0;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    // stb decodes into a buffer of its own of the same size.
    if (auto fits = reserve(out.size()); !fits) return fits;
    int w = 0, h = 0, c = 0;
    StbPixels pixels;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    if (hdr) {
      pixels.data = stbi_loadf_from_memory(data, length, &w, &h, &c, components);
    } else {
      pixels.data = stbi_load_from_memory(data, length, &w, &h, &c, components);
    }
    if (!pixels.data) return std::unexpected(ImageDecodeError::rejected(failure_text()));
    if (std::uint32_t(w) != width || std::uint32_t(h) != height) {
      return std::unexpected(ImageDecodeError::rejected("the image size changed while decoding"));
    }
    std::memcpy(out.data(), pixels.data, out.size());
    return {};
  }
};

}  // namespace

DecoderResult make_stb_decoder(ImageFormat format, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > std::size_t(INT32_MAX)) return std::unexpected(ImageDecodeError::rejected("file too large"));
  auto decoder = std::make_unique<StbDecoder>();
  decoder->bytes = bytes;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, c = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &c) || w <= 0 || h <= 0) {
    return std::unexpected(ImageDecodeError::rejected(failure_text()));
  }
  decoder->hdr = format == ImageFormat::Hdr;
  if (decoder->hdr != bool(stbi_is_hdr_from_memory(data, length))) {
    return std::unexpected(ImageDecodeError::rejected(std::string("not a ") + format_name(format) + " file"));
  }
  decoder->width = std::uint32_t(w);
  decoder->height = std::uint32_t(h);
  if (format == ImageFormat::Tga && !tga_data_complete(bytes, decoder->width, decoder->height)) {
    return std::unexpected(ImageDecodeError::rejected("TGA pixel data ends early"));
  }
  if (decoder->hdr) {
    decoder->components = c == 4 ? 4 : 3;
    decoder->layout = c == 4 ? PixelLayout::RgbaF32 : PixelLayout::RgbF32;
  } else {
    static constexpr PixelLayout layouts[] = {PixelLayout::Gray8, PixelLayout::GrayAlpha8, PixelLayout::Rgb8,
                                              PixelLayout::Rgba8};
    decoder->components = std::clamp(c, 1, 4);
    decoder->layout = layouts[decoder->components - 1];
  }
  return decoder;
}

}  // namespace marvokel::images
