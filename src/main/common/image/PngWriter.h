#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace marvokel::image {

struct PngPixels {
  const std::uint8_t* data = nullptr;  // R, G, B, A bytes per pixel (A ignored when `opaque`)
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes from one row to the next
  bool opaque = false;     // written as RGB without the alpha channel
};

// How each row picks its filter.
enum class PngFilters {
  upOrSub,   // the smaller residue of the two: fast, and close on screen pictures
  adaptive,  // of Sub, Up, Average and Paeth, the smallest sum of |signed residue|
};

struct PngOptions {
  bool srgbChunk = false;  // an sRGB chunk (relative colorimetric intent)
  int level = 1;           // zlib level: screenshots are large and mostly flat
  PngFilters filters = PngFilters::upOrSub;
};

// Encodes 8-bit pixels as a PNG file. Bands of rows are filtered and
// deflated on several threads at once and joined into the one zlib stream
// a PNG holds (each band ends on a byte boundary, the checksums combined),
// so a full-screen picture takes a fraction of one thread's time. The
// stream is written as one IDAT chunk.
// Fails for an empty or inconsistent picture.
std::expected<std::vector<std::uint8_t>, std::string> encodePng(const PngPixels& pixels, const PngOptions& options = {});

}  // namespace marvokel::image
