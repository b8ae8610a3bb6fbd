#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/render/images/DecodedImage.h"
#include "app/render/images/ImageDecodeError.h"
#include "app/render/images/ImageFormat.h"

namespace marvokel::images {

// A big-endian 32-bit field of a header (QOI, farbfeld).
inline std::uint32_t read_be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One format's decoder over bytes in memory. Creating it reads the header;
// `read_pixels` then writes width × height pixels of `layout` into a buffer
// the caller allocated. Allocations besides those pixels stay under `limit`.
class FormatDecoder {
 public:
  virtual ~FormatDecoder() = default;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelLayout layout = PixelLayout::Rgba8;

  void set_limit(std::size_t bytes) { limit_ = bytes; }
  std::size_t limit() const { return limit_; }

  // The embedded ICC profile, none when there is none.
  virtual std::optional<std::vector<std::uint8_t>> icc_profile() { return std::nullopt; }
  virtual std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) = 0;

 protected:
  // The decoder needs `bytes` beside the caller's pixels.
  std::expected<void, ImageDecodeError> reserve(std::size_t bytes) const {
    if (bytes > limit_) return std::unexpected(ImageDecodeError::memory_limit());
    return {};
  }

 private:
  std::size_t limit_ = SIZE_MAX;
};

using DecoderResult = std::expected<std::unique_ptr<FormatDecoder>, ImageDecodeError>;

DecoderResult create_decoder(ImageFormat format, std::span<const std::uint8_t> bytes);

DecoderResult make_png_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_jpeg_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_gif_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_webp_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_tiff_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_dds_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_ico_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_exr_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_qoi_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_pnm_decoder(std::span<const std::uint8_t> bytes);
DecoderResult make_farbfeld_decoder(std::span<const std::uint8_t> bytes);
// BMP, TGA and Radiance HDR.
DecoderResult make_stb_decoder(ImageFormat format, std::span<const std::uint8_t> bytes);

}  // namespace marvokel::images
