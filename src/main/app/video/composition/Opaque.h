#pragma once

#include <cstdint>
#include <span>

// Composed RGBA pixels to the BGRA byte order the encoder and the drawing
// raster take. No un-premultiplication.
namespace marvokel::opaque {

// Converts min(src.size() / 4, out.size() / 4) pixels by swapping the first
// and third byte of each; with force_opaque the alpha byte becomes 255,
// otherwise it is copied.
void rgba_to_bgra(std::span<const std::uint8_t> src, std::span<std::uint8_t> out, bool force_opaque);

// The encoder's form: alpha forced to 255.
inline void rgba_to_bgra_opaque(std::span<const std::uint8_t> src, std::span<std::uint8_t> out) {
  rgba_to_bgra(src, out, true);
}
inline void rgba_to_bgra_keep_alpha(std::span<const std::uint8_t> src, std::span<std::uint8_t> out) {
  rgba_to_bgra(src, out, false);
}

}  // namespace marvokel::opaque
