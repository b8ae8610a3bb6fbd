#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Reduces an opaque RGBA picture to at most 256 colours for a GIF frame.
namespace marvokel::video_export {

struct IndexedImage {
  std::vector<std::array<std::uint8_t, 3>> palette;  // 1 to 256 entries
  std::vector<std::uint8_t> indices;                 // one per pixel
};

// Exact colours when the picture has at most 256 of them; else a median cut
// over a 5-bit-per-channel histogram, each pixel mapped to its nearest entry.
// Alpha is ignored. `rgba` holds pixel_count x 4 bytes.
IndexedImage quantise(std::span<const std::uint8_t> rgba, std::size_t pixel_count);

}  // namespace marvokel::video_export
