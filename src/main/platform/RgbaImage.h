#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marvokel::platform {

// Straight (not premultiplied) RGBA, 8 bits per channel, rows top to bottom
// without padding: pixel (x, y) starts at (y * width + x) * 4.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

  std::uint8_t* pixel(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* pixel(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

}  // namespace marvokel::platform
