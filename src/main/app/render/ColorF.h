#pragma once

#include <array>
#include <cstdint>

namespace marvokel::canvas {

// The colour of every canvas operation: straight (not premultiplied) alpha,
// channels in 0..1.
struct ColorF {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  static ColorF from_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  // Each channel as trunc(clamp(c * 255 + 0.5, 0, 255)); NaN becomes 0.
  std::array<std::uint8_t, 4> to_rgba8() const;

  bool operator==(const ColorF&) const = default;
};

// One float channel to 8 bits as above.
std::uint8_t channel_to_u8(float c);

}  // namespace marvokel::canvas
