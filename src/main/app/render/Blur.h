#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The one blur of the application: three passes of a box whose two outer taps
// carry a fractional weight (in 1/1024), which matches a Gaussian of any real
// sigma in integer arithmetic at a cost that does not grow with sigma.
// Buffers are 4 bytes a pixel (R, G, B, A), row-major, no padding; the colour
// blurs treat all four channels alike whatever the alpha convention.
namespace marvokel::blur {

struct BoxParams {
  std::uint32_t r = 0;      // whole radius of the inner box
  std::uint32_t w = 0;      // weight of each fractional outer tap, in 1/1024
  std::uint32_t denom = 0;  // 1024 * (2r + 1) + 2w
};

BoxParams box_params(float sigma);

// Reach of one pass: 0 for sigma <= 0, else r + 1 when w > 0, else r.
std::uint32_t box_radius(float sigma);

// The widest vector instructions the loops of the small-sigma kernel use:
// the widest the processor has, up to the limit (none unless set). Every
// width gives the same bytes; tests limit it to run each one.
enum class VectorWidth : std::uint8_t { Scalar, Sse2, Avx2, Avx512 };
VectorWidth vector_width();
void limit_vector_width(VectorWidth widest);

// clamp(n / 32, 1, available cores).
std::size_t worker_count(std::size_t n);

// Each does nothing when sigma is not above 0 (or not finite) or the buffer
// is empty. `pixels` must hold width * height * 4 bytes.

// Blurs the alpha channel only, edges clamped to the border; single-threaded
// (shadow offscreens are small).
void blur_alpha(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma);

// Blurs all channels with everything outside the buffer transparent.
void blur_region_rgba(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma);

// Blurs all channels with the image extended by its edge pixels.
void blur_image_rgba(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma);

// One pass of the filter over n samples of `channels` interleaved channels
// (1 or 4), edges clamped. Exposed for tests of the exact arithmetic.
void box_pass(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::size_t n,
              int channels, const BoxParams& params);

}  // namespace marvokel::blur
