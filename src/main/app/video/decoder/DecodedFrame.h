#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace marvokel::decoder {

using PixelBytes = std::vector<std::uint8_t>;

// A frame stamped up to this long after a time is the frame shown at it:
// containers with a millisecond time base (Matroska, WebM) round every
// stamp, so frame k of a 30 fps movie may carry k / 30 + 0.3 ms.
inline constexpr std::int64_t kFrameStampToleranceMicroseconds = 1000;
inline constexpr double kFrameStampTolerance = kFrameStampToleranceMicroseconds / 1e6;

// One decoded frame: BGRA, rows top to bottom, stride width * 4. The pixels
// are shared and read-only; when the last holder lets go, the buffer goes
// back to its stream's pool (or is freed when the pool is full or closed).
struct DecodedFrame {
  std::shared_ptr<const PixelBytes> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  std::span<const std::uint8_t> bytes() const {
    if (!pixels) return {};
    return {pixels->data(), pixels->size()};
  }
  std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
};

}  // namespace marvokel::decoder
