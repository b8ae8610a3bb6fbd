#include <limits>
#include <string>

#include "app/render/images/ImageCodec.h"
#include "common/image/PngWriter.h"

namespace marvokel::images {

std::expected<std::vector<std::uint8_t>, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                                 std::span<const std::uint8_t> rgba) {
  if (width == 0) return std::unexpected("Zero width not allowed");
  if (height == 0) return std::unexpected("Zero height not allowed");
  const std::size_t expected = std::size_t(width) * height * 4;
  if (rgba.size() != expected) {
    return std::unexpected("wrong data size, expected " + std::to_string(expected) + " got " +
                           std::to_string(rgba.size()));
  }
  constexpr auto kLargest = std::uint32_t(std::numeric_limits<int>::max());
  if (width > kLargest || height > kLargest) return std::unexpected("Image too large to encode");
  const image::PngPixels pixels{rgba.data(), int(width), int(height), std::size_t(width) * 4, false};
  // The fastest deflate level, each row's filter chosen from all four.
  return image::encodePng(pixels, {.srgbChunk = true, .level = 1, .filters = image::PngFilters::adaptive});
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const DecodedImage& image) {
  if (image.layout != PixelLayout::Rgba8) {
    return std::unexpected(std::string("only Rgba8 images are encoded, not ") + layout_name(image.layout));
  }
  return encode_png(image.width, image.height, image.bytes);
}

}  // namespace marvokel::images
