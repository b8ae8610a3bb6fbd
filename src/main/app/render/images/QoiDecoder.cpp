#define QOI_NO_STDIO
#define QOI_IMPLEMENTATION
#include <qoi.h>

#include <cstdlib>
#include <cstring>

#include "app/render/images/FormatDecoder.h"

namespace marvokel::images {

namespace {

class QoiDecoder final : public FormatDecoder {
 public:
  std::span<const std::uint8_t> bytes;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    if (auto fits = reserve(out.size()); !fits) return fits;
    if (bytes.size() > std::size_t(INT32_MAX)) return std::unexpected(ImageDecodeError::rejected("file too large"));
    qoi_desc desc{};
    void* pixels = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 0);
    if (!pixels) return std::unexpected(ImageDecodeError::rejected("invalid QOI data"));
    std::memcpy(out.data(), pixels, out.size());
    std::free(pixels);
    return {};
  }
};

}  // namespace

DecoderResult make_qoi_decoder(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < QOI_HEADER_SIZE + 8) return std::unexpected(ImageDecodeError::rejected("QOI file too short"));
  auto decoder = std::make_unique<QoiDecoder>();
  decoder->bytes = bytes;
  decoder->width = read_be32(bytes.data() + 4);
  decoder->height = read_be32(bytes.data() + 8);
  const std::uint8_t channels = bytes[12];
  if (decoder->width == 0 || decoder->height == 0 || (channels != 3 && channels != 4)) {
    return std::unexpected(ImageDecodeError::rejected("invalid QOI header"));
  }
  decoder->layout = channels == 4 ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
  return decoder;
}

}  // namespace marvokel::images
