#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marvokel::images {

// Channels are interleaved in the order of the name; alpha is straight.
enum class PixelLayout {
  Gray8,
  GrayAlpha8,
  Rgb8,
  Rgba8,
  Gray16,
  GrayAlpha16,
  Rgb16,
  Rgba16,
  RgbF32,
  RgbaF32,
};

std::size_t channel_count(PixelLayout layout);
// Bytes of one sample: 1, 2 or 4.
std::size_t sample_size(PixelLayout layout);
std::size_t bytes_per_pixel(PixelLayout layout);
bool has_alpha(PixelLayout layout);
bool is_gray(PixelLayout layout);
const char* layout_name(PixelLayout layout);

// A decoded image: rows top to bottom, no padding. 16-bit and float samples
// are stored in the machine's byte order.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelLayout layout = PixelLayout::Rgba8;
  std::vector<std::uint8_t> bytes;

  std::size_t pixel_count() const { return std::size_t(width) * height; }
  // width × height × bytes per pixel, none when it does not fit in size_t.
  static std::optional<std::size_t> byte_size(std::uint32_t width, std::uint32_t height, PixelLayout layout);
};

// The normalised conversion to 8-bit RGBA: grey fills red, green and blue,
// a missing alpha is opaque, 16-bit v becomes (v + 128) / 257, floats are
// clamped to 0..1, scaled and rounded half away from zero.
// None when the buffer cannot be allocated.
std::optional<std::vector<std::uint8_t>> to_rgba8(const DecodedImage& image);
// The same conversion to 16-bit RGBA (8-bit v becomes v × 257).
std::optional<std::vector<std::uint16_t>> to_rgba16(const DecodedImage& image);

// An Rgba8 image holding `rgba` (moved in).
DecodedImage rgba8_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba);

}  // namespace marvokel::images
