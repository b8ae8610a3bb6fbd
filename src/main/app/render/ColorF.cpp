#include "app/render/ColorF.h"

#include <algorithm>

namespace marvokel::canvas {

ColorF ColorF::from_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

std::uint8_t channel_to_u8(float c) {
  const float v = c * 255.0f + 0.5f;
  if (!(v > 0)) return 0;
  return std::uint8_t(std::min(v, 255.0f));
}

std::array<std::uint8_t, 4> ColorF::to_rgba8() const {
  return {channel_to_u8(r), channel_to_u8(g), channel_to_u8(b), channel_to_u8(a)};
}

}  // namespace marvokel::canvas
