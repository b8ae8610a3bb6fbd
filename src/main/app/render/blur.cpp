#include "app/render/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/render/scoped_workers.h"

namespace marvokel::blur {
namespace {

// Below this many pixels the colour blurs stay on the calling thread.
constexpr std::size_t kThreadedMinPixels = 65'536;
// Bytes of one gathered column strip: 16 RGBA pixels or 64 alpha bytes.
constexpr int kStripBytes = 64;

// Exact division by a fixed denominator through one multiply and shift.
// Exact for every numerator up to max_numerator: with M = ceil(2^S / d) and
// 2^S >= (max_numerator + 1) * d the rounding error stays below 1/d.
class Divider {
 public:
  Divider(std::uint32_t d, std::uint64_t max_numerator) : d_(d) {
    using u128 = unsigned __int128;
    const u128 range = u128(max_numerator + 1) * d;
    int shift = 0;
    while (shift < 127 && (u128(1) << shift) < range) ++shift;
    if (shift >= 127) return;
    const u128 m = ((u128(1) << shift) + d - 1) / d;
    if (m >> 64 != 0 || u128(max_numerator) * m >> 64 != 0) return;
    multiplier_ = std::uint64_t(m);
    shift_ = shift;
    fast_ = true;
  }

  std::uint32_t operator()(std::uint64_t n) const {
    return fast_ ? std::uint32_t((n * multiplier_) >> shift_) : std::uint32_t(n / d_);
  }

 private:
  std::uint64_t d_;
  std::uint64_t multiplier_ = 0;
  int shift_ = 0;
  bool fast_ = false;
};

struct Kernel {
  explicit Kernel(const BoxParams& p)
      : r(p.r),
        w(p.w),
        half(p.denom / 2),
        divide(p.denom, 255ull * 1024 * (2ull * p.r + 1) + p.denom / 2 + 510ull * p.w) {}
  std::uint32_t r;
  std::uint32_t w;
  std::uint32_t half;
  Divider divide;
};

// One pass over n samples of C interleaved channels. The numerator is kept in
// 64 bits so that huge radii cannot wrap; below that it equals 32-bit arithmetic.
template <int C>
void pass(const std::uint8_t* in, std::uint8_t* out, std::size_t n, const Kernel& k) {
  const std::int64_t last = std::int64_t(n) - 1;
  const std::int64_t r = k.r;
  auto at = [&](std::int64_t i) { return in + std::clamp<std::int64_t>(i, 0, last) * C; };

  std::uint32_t sum[C];
  const std::int64_t inner_end = std::min<std::int64_t>(r, last);
  const std::uint32_t beyond = std::uint32_t(std::max<std::int64_t>(0, r - last));
  for (int ch = 0; ch < C; ++ch) {
    std::uint32_t s = std::uint32_t(in[ch]) * k.r + std::uint32_t(in[last * C + ch]) * beyond;
    for (std::int64_t i = 0; i <= inner_end; ++i) s += in[i * C + ch];
    sum[ch] = s;
  }
  for (std::int64_t i = 0; i <= last; ++i) {
    const std::uint8_t* outer_lo = at(i - r - 1);
    const std::uint8_t* outer_hi = at(i + r + 1);
    const std::uint8_t* leaving = at(i - r);
    std::uint8_t* dst = out + i * C;
    for (int ch = 0; ch < C; ++ch) {
      const std::uint64_t num = std::uint64_t(sum[ch]) * 1024 + k.half +
                                std::uint64_t(k.w) * (std::uint32_t(outer_lo[ch]) + outer_hi[ch]);
      dst[ch] = std::uint8_t(k.divide(num));
      sum[ch] = sum[ch] - leaving[ch] + outer_hi[ch];
    }
  }
}

void pass_any(int channels, const std::uint8_t* in, std::uint8_t* out, std::size_t n, const Kernel& k) {
  switch (channels) {
    case 1: return pass<1>(in, out, n, k);
    case 4: return pass<4>(in, out, n, k);
    case kStripBytes: return pass<kStripBytes>(in, out, n, k);
    default: throw std::logic_error("blur pass: unsupported channel count");
  }
}

// Two line buffers: `front` holds the input of the next pass.
struct LinePair {
  std::vector<std::uint8_t> a, b;
  std::uint8_t* front;
  std::uint8_t* back;
  explicit LinePair(std::size_t bytes) : a(bytes), b(bytes), front(a.data()), back(b.data()) {}

  // Runs `count` passes; the result is in `front` afterwards.
  void run(int channels, std::size_t n, int count, const Kernel& k) {
    for (int i = 0; i < count; ++i) {
      pass_any(channels, front, back, n, k);
      std::swap(front, back);
    }
  }
};

// Blurs rows [y0, y1) of a buffer of bpp bytes a pixel: each row is placed in a
// line with `pad` transparent pixels on both sides, passed `count` times, and
// its middle copied back.
void blur_rows(std::uint8_t* buf, std::size_t width, int bpp, std::size_t y0, std::size_t y1, int count,
               std::size_t pad, const Kernel& k) {
  const std::size_t n = width + 2 * pad;
  const std::size_t row_bytes = width * bpp;
  LinePair line(n * bpp);
  for (std::size_t y = y0; y < y1; ++y) {
    std::uint8_t* row = buf + y * row_bytes;
    std::memset(line.front, 0, pad * bpp);
    std::memcpy(line.front + pad * bpp, row, row_bytes);
    std::memset(line.front + (pad + width) * bpp, 0, pad * bpp);
    line.run(bpp, n, count, k);
    std::memcpy(row, line.front + pad * bpp, row_bytes);
  }
}

// The same along columns [x0, x1). Columns are gathered in strips of
// kStripBytes bytes a row, so that one pass serves several columns at once
// with each column's own running sums; the result is the same as column by column.
void blur_columns(std::uint8_t* buf, std::size_t width, std::size_t height, int bpp, std::size_t x0,
                  std::size_t x1, int count, std::size_t pad, const Kernel& k) {
  const std::size_t n = height + 2 * pad;
  const std::size_t stride = width * bpp;
  auto run_strip = [&](LinePair& line, std::size_t x, int bytes) {
    std::memset(line.front, 0, pad * bytes);
    for (std::size_t y = 0; y < height; ++y) {
      std::memcpy(line.front + (pad + y) * bytes, buf + y * stride + x * bpp, bytes);
    }
    std::memset(line.front + (pad + height) * bytes, 0, pad * bytes);
    line.run(bytes, n, count, k);
    for (std::size_t y = 0; y < height; ++y) {
      std::memcpy(buf + y * stride + x * bpp, line.front + (pad + y) * bytes, bytes);
    }
  };
  const std::size_t strip_px = kStripBytes / bpp;
  std::size_t x = x0;
  if (x1 - x0 >= strip_px) {
    LinePair strip(n * kStripBytes);
    for (; x + strip_px <= x1; x += strip_px) run_strip(strip, x, kStripBytes);
  }
  if (x < x1) {
    LinePair single(n * bpp);
    for (; x < x1; ++x) run_strip(single, x, bpp);
  }
}

bool usable(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma) || width == 0 || height == 0) return false;
  if (pixels.size() < std::size_t(width) * height * 4) {
    throw std::invalid_argument("blur: buffer smaller than width * height * 4");
  }
  return true;
}

// Horizontal work over all rows, then vertical work over all columns, each
// split into chunks on scoped threads for large images.
void blur_rgba_round(std::uint8_t* data, std::size_t width, std::size_t height, int count, std::size_t pad,
                     const Kernel& k) {
  const bool threaded = width * height >= kThreadedMinPixels;
  render::run_chunked(height, threaded ? worker_count(height) : 1, [&](std::size_t y0, std::size_t y1) {
    blur_rows(data, width, 4, y0, y1, count, pad, k);
  });
  render::run_chunked(width, threaded ? worker_count(width) : 1, [&](std::size_t x0, std::size_t x1) {
    blur_columns(data, width, height, 4, x0, x1, count, pad, k);
  });
}

}  // namespace

BoxParams box_params(float sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma)) return {0, 0, 1024};
  const float v = sigma * sigma;
  const float r = std::floor((std::sqrt(4.0f * v + 1.0f) - 1.0f) / 2.0f);
  const float fraction =
      std::clamp((v - r * (r + 1.0f)) * (2.0f * r + 1.0f) / (2.0f * (3.0f * (r + 1.0f) * (r + 1.0f) - v)), 0.0f,
                 1.0f);
  BoxParams p;
  p.r = std::uint32_t(r);
  p.w = std::uint32_t(std::round(fraction * 1024.0f));
  p.denom = 1024 * (2 * p.r + 1) + 2 * p.w;
  return p;
}

std::uint32_t box_radius(float sigma) {
  if (!(sigma > 0)) return 0;
  const BoxParams p = box_params(sigma);
  return p.w > 0 ? p.r + 1 : p.r;
}

std::size_t worker_count(std::size_t n) {
  return std::clamp<std::size_t>(n / 32, 1, render::available_cores());
}

void box_pass(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::size_t n, int channels,
              const BoxParams& params) {
  if (n == 0) return;
  if (in.size() < n * channels || out.size() < n * channels || (channels != 1 && channels != 4)) {
    throw std::invalid_argument("box_pass: buffers do not hold n samples");
  }
  pass_any(channels, in.data(), out.data(), n, Kernel(params));
}

void blur_alpha(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma) {
  if (!usable(pixels, width, height, sigma)) return;
  const Kernel k(box_params(sigma));
  const std::size_t count = std::size_t(width) * height;
  std::vector<std::uint8_t> alpha(count);
  for (std::size_t i = 0; i < count; ++i) alpha[i] = pixels[i * 4 + 3];
  for (int round = 0; round < 3; ++round) {
    blur_rows(alpha.data(), width, 1, 0, height, 1, 0, k);
    blur_columns(alpha.data(), width, height, 1, 0, width, 1, 0, k);
  }
  for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = alpha[i];
}

void blur_region_rgba(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma) {
  if (!usable(pixels, width, height, sigma)) return;
  const Kernel k(box_params(sigma));
  blur_rgba_round(pixels.data(), width, height, 3, 2 * std::size_t(box_radius(sigma)), k);
}

void blur_image_rgba(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma) {
  if (!usable(pixels, width, height, sigma)) return;
  const Kernel k(box_params(sigma));
  for (int round = 0; round < 3; ++round) blur_rgba_round(pixels.data(), width, height, 1, 0, k);
}

}  // namespace marvokel::blur
