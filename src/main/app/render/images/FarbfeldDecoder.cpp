#include <bit>
#include <cstring>

#include "app/render/images/FormatDecoder.h"

// farbfeld: "farbfeld", width and height (big-endian 32-bit), then RGBA
// samples of 16 bits, big-endian.
namespace marvokel::images {

namespace {

constexpr std::size_t kHeaderSize = 16;

class FarbfeldDecoder final : public FormatDecoder {
 public:
  std::span<const std::uint8_t> bytes;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    if (bytes.size() - kHeaderSize < out.size()) {
      return std::unexpected(ImageDecodeError::rejected("farbfeld file too short for its size"));
    }
    const std::uint8_t* src = bytes.data() + kHeaderSize;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      const std::uint16_t v = std::uint16_t(src[i] << 8 | src[i + 1]);
      std::memcpy(out.data() + i, &v, 2);
    }
    return {};
  }
};

}  // namespace

DecoderResult make_farbfeld_decoder(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return std::unexpected(ImageDecodeError::rejected("farbfeld header too short"));
  auto decoder = std::make_unique<FarbfeldDecoder>();
  decoder->bytes = bytes;
  decoder->width = read_be32(bytes.data() + 8);
  decoder->height = read_be32(bytes.data() + 12);
  decoder->layout = PixelLayout::Rgba16;
  return decoder;
}

}  // namespace marvokel::images
