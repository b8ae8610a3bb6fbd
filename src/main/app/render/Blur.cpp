#include "app/render/Blur.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/render/ScopedWorkers.h"

namespace marvokel::blur {
namespace {

// Below this many pixels the colour blurs stay on the calling thread.
constexpr std::size_t kThreadedMinPixels = 65'536;
// Bytes of one gathered column strip: 16 RGBA pixels or 64 alpha bytes.
constexpr int kStripBytes = 64;

// Exact division by a fixed denominator through one multiply and shifts:
// with M = ceil(2^S / d) and 2^S >= (max_numerator + 1) * d the rounding error
// stays below 1/d for every numerator up to max_numerator. `fits32` says that
// numerators and M fit in 32 bits and S >= 32, so the quotient is the high
// half of a 32 x 32 multiply shifted by S - 32 (vectorisable); otherwise
// numerators are divided in 64 bits.
struct Divider {
  Divider(std::uint32_t d, std::uint64_t max_numerator) : d(d) {
    using u128 = unsigned __int128;
    const u128 range = u128(max_numerator + 1) * d;
    int s = 32;
    while (s < 127 && (u128(1) << s) < range) ++s;
    const u128 m = ((u128(1) << s) + d - 1) / d;
    fits32 = max_numerator <= UINT32_MAX && m <= UINT32_MAX;
    multiplier = std::uint32_t(fits32 ? m : 0);
    shift = s - 32;
  }
  std::uint64_t d;
  std::uint32_t multiplier = 0;
  int shift = 0;  // beyond the high half
  bool fits32 = false;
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

// One output sample of C channels, and the slide of the running sums.
// Restrict-qualified so that the channel loop vectorises.
template <int C, bool kFast>
[[gnu::always_inline]] inline void step(const std::uint8_t* __restrict outer_lo, const std::uint8_t* __restrict outer_hi,
                 const std::uint8_t* __restrict leaving, std::uint8_t* __restrict dst, std::uint32_t* __restrict sum,
                 const Kernel& k) {
  const std::uint32_t w = k.w, half = k.half, m = k.divide.multiplier;
  const int shift = k.divide.shift;
  for (int ch = 0; ch < C; ++ch) {
    if constexpr (kFast) {
      const std::uint32_t num = sum[ch] * 1024 + half + w * (std::uint32_t(outer_lo[ch]) + outer_hi[ch]);
      dst[ch] = std::uint8_t(std::uint32_t((std::uint64_t(num) * m) >> 32) >> shift);
    } else {
      const std::uint64_t num =
          std::uint64_t(sum[ch]) * 1024 + half + std::uint64_t(w) * (std::uint32_t(outer_lo[ch]) + outer_hi[ch]);
      dst[ch] = std::uint8_t(num / k.divide.d);
    }
    sum[ch] = sum[ch] - leaving[ch] + outer_hi[ch];
  }
}

// out[k] for samples k in [begin, end); `index` maps a sample position to
// the (clamped) sample read.
template <int C, bool kFast, typename Index>
[[gnu::always_inline]] inline void pass_range(const std::uint8_t* in, std::uint8_t* out, std::int64_t begin, std::int64_t end,
                       std::uint32_t* sum, const Kernel& k, Index index) {
  const std::int64_t r = k.r;
  for (std::int64_t i = begin; i < end; ++i) {
    step<C, kFast>(in + index(i - r - 1) * C, in + index(i + r + 1) * C, in + index(i - r) * C, out + i * C, sum, k);
  }
}

// One pass over n samples of C interleaved channels, indices clamped to the
// line. The clamp-free middle part is where the time goes.
template <int C, bool kFast>
[[gnu::always_inline]] inline void pass_impl(const std::uint8_t* in, std::uint8_t* out, std::size_t n, const Kernel& k) {
  const std::int64_t last = std::int64_t(n) - 1;
  const std::int64_t r = k.r;
  std::uint32_t sum[C];
  const std::int64_t inner_end = std::min<std::int64_t>(r, last);
  const std::uint32_t beyond = std::uint32_t(std::max<std::int64_t>(0, r - last));
  for (int ch = 0; ch < C; ++ch) {
    std::uint32_t s = std::uint32_t(in[ch]) * k.r + std::uint32_t(in[last * C + ch]) * beyond;
    for (std::int64_t i = 0; i <= inner_end; ++i) s += in[i * C + ch];
    sum[ch] = s;
  }
  const auto clamped = [last](std::int64_t i) { return std::clamp<std::int64_t>(i, 0, last); };
  const auto direct = [](std::int64_t i) { return i; };
  // Middle: i - r - 1 >= 0 and i + r + 1 <= last.
  const std::int64_t mid_begin = std::min<std::int64_t>(r + 1, last + 1);
  const std::int64_t mid_end = std::max<std::int64_t>(mid_begin, last - r);
  pass_range<C, kFast>(in, out, 0, mid_begin, sum, k, clamped);
  pass_range<C, kFast>(in, out, mid_begin, mid_end, sum, k, direct);
  pass_range<C, kFast>(in, out, mid_end, last + 1, sum, k, clamped);
}

// The wide pass carries nearly all the work; an AVX2 copy is chosen at load
// time where the processor has it (32-bit multiplies in eight lanes).
__attribute__((target_clones("avx2", "default"))) void pass_wide(const std::uint8_t* in, std::uint8_t* out,
                                                                  std::size_t n, const Kernel& k) {
  if (k.divide.fits32) {
    pass_impl<kStripBytes, true>(in, out, n, k);
  } else {
    pass_impl<kStripBytes, false>(in, out, n, k);
  }
}

template <int C>
void pass(const std::uint8_t* in, std::uint8_t* out, std::size_t n, const Kernel& k) {
  if (k.divide.fits32) {
    pass_impl<C, true>(in, out, n, k);
  } else {
    pass_impl<C, false>(in, out, n, k);
  }
}

void pass_any(int channels, const std::uint8_t* in, std::uint8_t* out, std::size_t n, const Kernel& k) {
  switch (channels) {
    case 1: return pass<1>(in, out, n, k);
    case 4: return pass<4>(in, out, n, k);
    case kStripBytes: return pass_wide(in, out, n, k);
    default: throw std::logic_error("blur pass: unsupported channel count");
  }
}

// Two line buffers: `front` holds the input of the next pass.
// Up to this many bytes of line buffers stay with each thread between calls.
constexpr std::size_t kKeptScratchBytes = 8u << 20;

// Two line buffers: `front` holds the input of the next pass. Every byte is
// written before it is read, so they are not cleared. Kept per thread: a
// fresh buffer of this size is a new mapping whose pages the kernel clears
// and faults in again for every chunk of every pass. One at a time per thread.
class LinePair {
 public:
  std::uint8_t* front;
  std::uint8_t* back;

  explicit LinePair(std::size_t bytes) {
    thread_local std::unique_ptr<std::uint8_t[]> kept;
    thread_local std::size_t kept_bytes = 0;
    std::uint8_t* memory = nullptr;
    if (2 * bytes > kKeptScratchBytes) {
      own_ = std::make_unique_for_overwrite<std::uint8_t[]>(2 * bytes);
      memory = own_.get();
    } else {
      if (kept_bytes < 2 * bytes) {
        kept = std::make_unique_for_overwrite<std::uint8_t[]>(2 * bytes);
        kept_bytes = 2 * bytes;
      }
      memory = kept.get();
    }
    front = memory;
    back = memory + bytes;
  }

  // Runs `count` passes; the result is in `front` afterwards.
  void run(int channels, std::size_t n, int count, const Kernel& k) {
    for (int i = 0; i < count; ++i) {
      pass_any(channels, front, back, n, k);
      std::swap(front, back);
    }
  }

 private:
  std::unique_ptr<std::uint8_t[]> own_;  // buffers too large to keep
};

#if defined(__SSE2__)
// 8 x 8 bytes: out row i, byte j = in row j, byte i.
inline void transpose8x8(const std::uint8_t* const in[8], std::uint8_t* const out[8]) {
  __m128i r[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[i]));
  const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
  const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
  const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
  const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
  const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                        _mm_unpackhi_epi32(u1, u3)};
  for (int i = 0; i < 4; ++i) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * i]), v[i]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * i + 1]), _mm_unpackhi_epi64(v[i], v[i]));
  }
}
#endif

// The one-byte case of interleave_rows, 8 rows by 8 positions at a time.
void interleave_bytes(std::uint8_t* rows, std::size_t row_bytes, std::size_t width, std::uint8_t* line,
                      bool into_line) {
  std::size_t x = 0;
#if defined(__SSE2__)
  for (; x + 8 <= width; x += 8) {
    for (std::size_t j = 0; j < std::size_t(kStripBytes); j += 8) {
      std::uint8_t* row_ptrs[8];
      std::uint8_t* slot_ptrs[8];
      for (int i = 0; i < 8; ++i) {
        row_ptrs[i] = rows + (j + i) * row_bytes + x;
        slot_ptrs[i] = line + (x + i) * kStripBytes + j;
      }
      if (into_line) {
        transpose8x8(row_ptrs, slot_ptrs);
      } else {
        transpose8x8(slot_ptrs, row_ptrs);
      }
    }
  }
#endif
  for (; x < width; ++x) {
    for (std::size_t j = 0; j < std::size_t(kStripBytes); ++j) {
      if (into_line) line[x * kStripBytes + j] = rows[j * row_bytes + x];
      else rows[j * row_bytes + x] = line[x * kStripBytes + j];
    }
  }
}

#if defined(__SSE2__)
// 4 x 4 four-byte pixels: out row i, pixel j = in row j, pixel i.
inline void transpose4x4_pixels(const std::uint8_t* const in[4], std::uint8_t* const out[4]) {
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[0]));
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[1]));
  const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[2]));
  const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[3]));
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
  const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0]), _mm_unpacklo_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1]), _mm_unpackhi_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2]), _mm_unpacklo_epi64(t2, t3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3]), _mm_unpackhi_epi64(t2, t3));
}
#endif

// The four-byte case of interleave_rows, 4 rows by 4 positions at a time.
void interleave_pixels(std::uint8_t* rows, std::size_t row_bytes, std::size_t width, std::uint8_t* line,
                       bool into_line) {
  constexpr std::size_t kBlock = kStripBytes / 4;
  std::size_t x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= width; x += 4) {
    for (std::size_t j = 0; j < kBlock; j += 4) {
      std::uint8_t* row_ptrs[4];
      std::uint8_t* slot_ptrs[4];
      for (std::size_t i = 0; i < 4; ++i) {
        row_ptrs[i] = rows + (j + i) * row_bytes + x * 4;
        slot_ptrs[i] = line + (x + i) * kStripBytes + j * 4;
      }
      if (into_line) {
        transpose4x4_pixels(row_ptrs, slot_ptrs);
      } else {
        transpose4x4_pixels(slot_ptrs, row_ptrs);
      }
    }
  }
#endif
  for (; x < width; ++x) {
    for (std::size_t j = 0; j < kBlock; ++j) {
      if (into_line) std::memcpy(line + x * kStripBytes + j * 4, rows + j * row_bytes + x * 4, 4);
      else std::memcpy(rows + j * row_bytes + x * 4, line + x * kStripBytes + j * 4, 4);
    }
  }
}

// Moves a block of kStripBytes / bpp rows into (or back out of) a line whose
// position x holds the block's pixels at x, row after row (bpp 1 or 4).
void interleave_rows(std::uint8_t* rows, std::size_t row_bytes, std::size_t width, int bpp, std::uint8_t* line,
                     bool into_line) {
  if (bpp == 1) {
    interleave_bytes(rows, row_bytes, width, line, into_line);
  } else {
    interleave_pixels(rows, row_bytes, width, line, into_line);
  }
}

// Blurs rows [y0, y1) of a buffer of bpp bytes a pixel: each row is placed in a
// line with `pad` transparent pixels on both sides, passed `count` times, and
// its middle copied back. Rows go through in blocks interleaved sample by
// sample (kStripBytes bytes per position), so that one pass serves several
// rows at once with each row's own running sums; the result is the same as
// row by row.
void blur_rows(std::uint8_t* buf, std::size_t width, int bpp, std::size_t y0, std::size_t y1, int count,
               std::size_t pad, const Kernel& k) {
  const std::size_t n = width + 2 * pad;
  const std::size_t row_bytes = width * bpp;
  const std::size_t block = kStripBytes / bpp;
  std::size_t y = y0;
  if (y1 - y0 >= block) {
    LinePair strip(n * kStripBytes);
    for (; y + block <= y1; y += block) {
      std::memset(strip.front, 0, pad * kStripBytes);
      std::memset(strip.front + (pad + width) * kStripBytes, 0, pad * kStripBytes);
      interleave_rows(buf + y * row_bytes, row_bytes, width, bpp, strip.front + pad * kStripBytes, true);
      strip.run(kStripBytes, n, count, k);
      interleave_rows(buf + y * row_bytes, row_bytes, width, bpp, strip.front + pad * kStripBytes, false);
    }
  }
  if (y == y1) return;
  LinePair line(n * bpp);
  for (; y < y1; ++y) {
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

// Chunks of the box passes: a few for each worker, taken in turn, so that a
// worker the scheduler holds back (a busy machine) delays only the chunk it is on.
constexpr std::size_t kChunksPerWorker = 4;

// Runs body(begin, end) over [0, total) in chunks of whole strips of `unit`
// rows or columns (only the last may be shorter): a chunk boundary inside a
// strip would send the lines on either side through the one-line path,
// several times slower.
void run_in_strips(std::size_t total, std::size_t unit, std::size_t workers,
                   const std::function<void(std::size_t, std::size_t)>& body) {
  const std::size_t strips = (total + unit - 1) / unit;
  const std::size_t parts = std::clamp<std::size_t>(workers == 1 ? 1 : workers * kChunksPerWorker, 1, strips);
  const std::size_t chunk = (strips + parts - 1) / parts * unit;
  render::run_scoped((total + chunk - 1) / chunk, [&](std::size_t i) {
    body(i * chunk, std::min(total, (i + 1) * chunk));
  });
}

// Horizontal work over all rows, then vertical work over all columns, each
// split into chunks for the shared workers on large images.
void blur_rgba_round(std::uint8_t* data, std::size_t width, std::size_t height, int count, std::size_t pad,
                     const Kernel& k) {
  const bool threaded = width * height >= kThreadedMinPixels;
  const std::size_t strip = kStripBytes / 4;
  run_in_strips(height, strip, threaded ? worker_count(height) : 1, [&](std::size_t y0, std::size_t y1) {
    blur_rows(data, width, 4, y0, y1, count, pad, k);
  });
  run_in_strips(width, strip, threaded ? worker_count(width) : 1, [&](std::size_t x0, std::size_t x1) {
    blur_columns(data, width, height, 4, x0, x1, count, pad, k);
  });
}

// Small sigma: a direct separable kernel. Its cost grows with the radius,
// but below kDirectMaxSigma it beats the three constant-cost box passes,
// and it goes through the image once: each band of rows is filtered along
// the rows into a ring of a few lines that stays in cache, and the columns
// are combined from that ring straight into the output rows.
constexpr float kDirectMaxSigma = 4.0f;
// Bands of the direct kernel: a few for each worker, none thinner than this.
constexpr std::size_t kBandsPerWorker = 4;
constexpr std::size_t kMinBandRows = 48;

// The vector loops take the radius as a constant where they can (every
// radius the direct kernel uses), so that the taps unroll and their row
// pointers stay in registers.
constexpr int kMostUnrolledRadius = 12;

// The taps of a kernel grouped two by two for a byte multiply-add
// (pixel * weight + pixel * weight in one 16-bit lane): every weight fits a
// signed byte and each pair's two weights add up to at most 128, so a lane
// holds at most 255 * 128 and never saturates. An odd tap out pairs with
// itself at weight 0.
struct TapPairs {
  int count = 0;
  std::uint8_t first[kMostUnrolledRadius + 1] = {};
  std::uint8_t second[kMostUnrolledRadius + 1] = {};
  std::uint16_t weights[kMostUnrolledRadius + 1] = {};  // first's weight in the low byte, second's in the high
};

// 16-bit weights of a Gaussian over 2 * radius + 1 taps, summing to 256.
struct DirectKernel {
  int radius = 0;
  std::vector<std::uint16_t> weights;
  std::optional<TapPairs> pairs;  // none when the weights do not pair (a very narrow kernel)
};

// The heaviest tap goes with the lightest, the next with the next: the
// pairing whose largest sum is smallest.
std::optional<TapPairs> pair_taps(const std::vector<std::uint16_t>& weights) {
  const int taps = int(weights.size());
  if (taps > 2 * (kMostUnrolledRadius + 1)) return std::nullopt;
  std::vector<int> order(taps);
  for (int i = 0; i < taps; ++i) order[i] = i;
  std::ranges::stable_sort(order, [&](int a, int b) { return weights[a] > weights[b]; });
  TapPairs pairs;
  for (int lo = 0, hi = taps - 1; lo <= hi; ++lo, --hi) {
    const int a = order[lo], b = order[hi];
    const int wa = weights[a], wb = lo == hi ? 0 : weights[b];
    if (wa > 127 || wa + wb > 128) return std::nullopt;
    pairs.first[pairs.count] = std::uint8_t(a);
    pairs.second[pairs.count] = std::uint8_t(b);
    pairs.weights[pairs.count] = std::uint16_t(wa | (wb << 8));
    ++pairs.count;
  }
  return pairs;
}

DirectKernel direct_kernel(float sigma) {
  DirectKernel k;
  k.radius = std::max(1, int(std::ceil(3.0f * sigma)));
  const int taps = 2 * k.radius + 1;
  std::vector<double> g(taps);
  double sum = 0;
  for (int i = 0; i < taps; ++i) {
    const double d = i - k.radius;
    g[i] = std::exp(-d * d / (2.0 * double(sigma) * sigma));
    sum += g[i];
  }
  k.weights.resize(taps);
  int total = 0;
  for (int i = 0; i < taps; ++i) {
    k.weights[i] = std::uint16_t(std::lround(g[i] / sum * 256.0));
    total += k.weights[i];
  }
  k.weights[k.radius] = std::uint16_t(k.weights[k.radius] + 256 - total);  // exact sum, so flat areas stay flat
  k.pairs = pair_taps(k.weights);
  return k;
}

// out[i] = (sum over k of weights[k] * taps[k][i] + 128) >> 8 for i < n, for
// a kernel of 2 * radius + 1 taps whose weights mirror about the middle, so
// that each pair of taps the same distance out takes one multiply. The sum
// never exceeds 255 * 256 + 128, so 16-bit lanes hold it.
struct Taps {
  const std::uint8_t* const* rows;  // 2 * radius + 1 of them
  const std::uint16_t* weights;
  int radius;
  const TapPairs* pairs = nullptr;  // set where the paired loops are used
};

void combine_scalar(const Taps& t, std::uint8_t* out, std::size_t begin, std::size_t n) {
  const int r = t.radius;
  for (std::size_t i = begin; i < n; ++i) {
    std::uint32_t acc = 128 + std::uint32_t(t.weights[r]) * t.rows[r][i];
    for (int k = 0; k < r; ++k) acc += std::uint32_t(t.weights[k]) * (t.rows[k][i] + t.rows[2 * r - k][i]);
    out[i] = std::uint8_t(acc >> 8);
  }
}

#if defined(__x86_64__)
// The same sum over paired taps, half the multiplies and no widening: 64
// bytes a step with AVX-512, 32 with AVX2. The byte lanes unpack and pack
// back within each 128-bit lane, so the bytes come out in order.
template <int kPairs>
__attribute__((target("avx512bw"))) void combine_pairs_avx512(const Taps& t, std::uint8_t* out, std::size_t n) {
  const TapPairs& p = *t.pairs;
  const int count = kPairs > 0 ? kPairs : p.count;
  const std::uint8_t* first[kMostUnrolledRadius + 1];
  const std::uint8_t* second[kMostUnrolledRadius + 1];
  for (int k = 0; k < count; ++k) first[k] = t.rows[p.first[k]], second[k] = t.rows[p.second[k]];
  const __m512i round = _mm512_set1_epi16(128);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i lo = round, hi = round;
#pragma GCC unroll 13
    for (int k = 0; k < count; ++k) {
      const __m512i a = _mm512_loadu_si512(first[k] + i);
      const __m512i b = _mm512_loadu_si512(second[k] + i);
      const __m512i w = _mm512_set1_epi16(std::int16_t(p.weights[k]));
      lo = _mm512_add_epi16(lo, _mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), w));
      hi = _mm512_add_epi16(hi, _mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), w));
    }
    _mm512_storeu_si512(out + i, _mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)));
  }
  combine_scalar(t, out, i, n);
}

template <int kPairs>
__attribute__((target("avx2"))) void combine_pairs_avx2(const Taps& t, std::uint8_t* out, std::size_t n) {
  const TapPairs& p = *t.pairs;
  const int count = kPairs > 0 ? kPairs : p.count;
  const std::uint8_t* first[kMostUnrolledRadius + 1];
  const std::uint8_t* second[kMostUnrolledRadius + 1];
  for (int k = 0; k < count; ++k) first[k] = t.rows[p.first[k]], second[k] = t.rows[p.second[k]];
  const __m256i round = _mm256_set1_epi16(128);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i lo = round, hi = round;
#pragma GCC unroll 13
    for (int k = 0; k < count; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first[k] + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second[k] + i));
      const __m256i w = _mm256_set1_epi16(std::int16_t(p.weights[k]));
      lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w));
      hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w));
    }
    const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  combine_scalar(t, out, i, n);
}

template <int kRadius>
__attribute__((target("avx2"))) void combine_avx2(const Taps& t, std::uint8_t* out, std::size_t n) {
  const int r = kRadius > 0 ? kRadius : t.radius;
  const std::uint8_t* rows[2 * kMostUnrolledRadius + 1];
  std::uint16_t weights[2 * kMostUnrolledRadius + 1];
  if (kRadius > 0) {
    for (int k = 0; k <= 2 * r; ++k) rows[k] = t.rows[k], weights[k] = t.weights[k];
  }
  const std::uint8_t* const* tap = kRadius > 0 ? rows : t.rows;
  const std::uint16_t* weight = kRadius > 0 ? weights : t.weights;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i round = _mm256_set1_epi16(128);
  const __m256i middle = _mm256_set1_epi16(std::int16_t(weight[r]));
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    // Lanes widened in place (low and high halves of each 128-bit lane), so
    // that the final pack puts the bytes back in order.
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tap[r] + i));
    __m256i lo = _mm256_add_epi16(round, _mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), middle));
    __m256i hi = _mm256_add_epi16(round, _mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), middle));
#pragma GCC unroll 12
    for (int k = 0; k < r; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tap[k] + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tap[2 * r - k] + i));
      const __m256i w = _mm256_set1_epi16(std::int16_t(weight[k]));
      lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero),
                                                                    _mm256_unpacklo_epi8(b, zero)), w));
      hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero),
                                                                    _mm256_unpackhi_epi8(b, zero)), w));
    }
    const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  combine_scalar(t, out, i, n);
}
#endif

#if defined(__SSE2__)
template <int kRadius>
void combine_sse2(const Taps& t, std::uint8_t* out, std::size_t n) {
  const int r = kRadius > 0 ? kRadius : t.radius;
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(128);
  const __m128i middle = _mm_set1_epi16(std::int16_t(t.weights[r]));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.rows[r] + i));
    __m128i lo = _mm_add_epi16(round, _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), middle));
    __m128i hi = _mm_add_epi16(round, _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), middle));
#pragma GCC unroll 12
    for (int k = 0; k < r; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.rows[2 * r - k] + i));
      const __m128i w = _mm_set1_epi16(std::int16_t(t.weights[k]));
      lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), w));
      hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
  }
  combine_scalar(t, out, i, n);
}
#endif

using CombineFn = void (*)(const Taps&, std::uint8_t*, std::size_t);

void combine_plain(const Taps& t, std::uint8_t* out, std::size_t n) { combine_scalar(t, out, 0, n); }

template <int kRadius>
CombineFn mirrored_for(VectorWidth width) {
#if defined(__x86_64__)
  if (width >= VectorWidth::Avx2) return combine_avx2<kRadius>;
#endif
#if defined(__SSE2__)
  if (width >= VectorWidth::Sse2) return combine_sse2<kRadius>;
#endif
  return combine_plain;
}

template <int... kRadii>
CombineFn pick_mirrored(int radius, VectorWidth width, std::integer_sequence<int, kRadii...>) {
  CombineFn chosen = mirrored_for<0>(width);
  ((radius == kRadii + 1 ? (chosen = mirrored_for<kRadii + 1>(width), 0) : 0), ...);
  return chosen;
}

template <int kPairs>
CombineFn paired_for([[maybe_unused]] VectorWidth width) {
#if defined(__x86_64__)
  if (width >= VectorWidth::Avx512) return combine_pairs_avx512<kPairs>;
  if (width >= VectorWidth::Avx2) return combine_pairs_avx2<kPairs>;
#endif
  return nullptr;
}

template <int... kRadii>
CombineFn pick_paired(int radius, VectorWidth width, std::integer_sequence<int, kRadii...>) {
  CombineFn chosen = paired_for<0>(width);
  ((radius == kRadii + 1 ? (chosen = paired_for<kRadii + 2>(width), 0) : 0), ...);
  return chosen;
}

std::atomic<VectorWidth> widest_allowed{VectorWidth::Avx512};

// The combining loop for a kernel: over paired taps where the weights pair
// and the processor has the byte multiply-add in wide vectors, else over
// mirrored taps. Every choice gives the same bytes.
CombineFn combine_for_kernel(const DirectKernel& kernel) {
  const VectorWidth width = vector_width();
  constexpr auto radii = std::make_integer_sequence<int, kMostUnrolledRadius>{};
  if (kernel.pairs) {
    if (CombineFn paired = pick_paired(kernel.radius, width, radii)) return paired;
  }
  return pick_mirrored(kernel.radius, width, radii);
}

// `bytes` of scratch kept with the calling thread between calls (the box
// passes' line buffers are kept the same way); not cleared. One user at a
// time per thread.
std::uint8_t* kept_scratch(std::size_t bytes) {
  thread_local std::unique_ptr<std::uint8_t[]> kept;
  thread_local std::size_t kept_bytes = 0;
  if (kept_bytes < bytes) {
    kept = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    kept_bytes = bytes;
  }
  return kept.get();
}

// Rows [y0, y1) of an RGBA image blurred with `kernel`. `edges`: outside the
// image repeats its edge pixels (else it is transparent). Rows of other
// bands that this band reads come from `halo`, copied before any band ran:
// halo row j holds original row clamp(y0 - radius + j) for j < radius and
// clamp(y1 + j - radius) for j >= radius.
void direct_band(std::uint8_t* buf, std::size_t width, std::size_t height, std::size_t y0, std::size_t y1,
                 const DirectKernel& kernel, bool edges, const std::uint8_t* halo) {
  const std::int64_t r = kernel.radius;
  const int taps = int(2 * r + 1);
  const std::size_t row_bytes = width * 4;
  const CombineFn combine = combine_for_kernel(kernel);
  // Rows wider than the kernel are read in place; only the r pixels at each
  // end go through a short padded line.
  const bool split = width > std::size_t(2 * r);
  // The padded line and the ring of filtered rows, kept with the thread:
  // every byte is written before it is read.
  const std::size_t line_bytes = std::size_t(split ? 3 * r : std::int64_t(width) + 2 * r) * 4;
  std::uint8_t* const line = kept_scratch(line_bytes + taps * row_bytes);
  std::uint8_t* const ring = line + line_bytes;
  std::vector<const std::uint8_t*> tap(taps);
  const Taps along{tap.data(), kernel.weights.data(), int(r), kernel.pairs ? &*kernel.pairs : nullptr};
  const auto original = [&](std::int64_t yy) -> const std::uint8_t* {
    if (!edges && (yy < 0 || yy >= std::int64_t(height))) return nullptr;
    if (yy < std::int64_t(y0)) return halo + std::size_t(yy - (std::int64_t(y0) - r)) * row_bytes;
    if (yy >= std::int64_t(y1)) return halo + std::size_t(yy - std::int64_t(y1) + r) * row_bytes;
    return buf + std::size_t(yy) * row_bytes;
  };
  // Pixels [from, from + count) of `row` (reaching up to r pixels past its
  // ends, which repeat its edge pixels or are transparent) laid into `line`
  // and filtered into `outputs` pixels at `out`.
  const auto padded = [&](const std::uint8_t* row, std::int64_t from, std::int64_t count, std::uint8_t* out,
                          std::int64_t outputs) {
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t x = from + i;
      std::uint8_t* to = line + std::size_t(i) * 4;
      if (x >= 0 && x < std::int64_t(width)) std::memcpy(to, row + x * 4, 4);
      else if (edges) std::memcpy(to, row + (x < 0 ? 0 : row_bytes - 4), 4);
      else std::memset(to, 0, 4);
    }
    for (int k = 0; k < taps; ++k) tap[k] = line + k * 4;
    combine(along, out, std::size_t(outputs) * 4);
  };
  const auto slot = [&](std::int64_t yy) { return ring + std::size_t((yy % taps + taps) % taps) * row_bytes; };
  for (std::int64_t yy = std::int64_t(y0) - r; yy < std::int64_t(y1) + r; ++yy) {
    // Along the row, into the ring.
    const std::uint8_t* row = original(yy);
    std::uint8_t* filtered = slot(yy);
    if (row == nullptr) {
      std::memset(filtered, 0, row_bytes);
    } else if (split) {
      const std::int64_t w = std::int64_t(width);
      padded(row, -r, 3 * r, filtered, r);
      padded(row, w - 2 * r, 3 * r, filtered + (w - r) * 4, r);
      for (int k = 0; k < taps; ++k) tap[k] = row + k * 4;
      combine(along, filtered + r * 4, std::size_t(w - 2 * r) * 4);
    } else {
      padded(row, -r, std::int64_t(width) + 2 * r, filtered, std::int64_t(width));
    }
    // Down the columns, once the ring holds every row output row y needs.
    const std::int64_t y = yy - r;
    if (y < std::int64_t(y0)) continue;
    for (int k = 0; k < taps; ++k) tap[k] = slot(y - r + k);
    combine(along, buf + std::size_t(y) * row_bytes, row_bytes);
  }
}

void direct_blur(std::uint8_t* buf, std::size_t width, std::size_t height, float sigma, bool edges) {
  const DirectKernel kernel = direct_kernel(sigma);
  const std::int64_t r = kernel.radius;
  const std::size_t row_bytes = width * 4;
  const std::size_t workers = width * height >= kThreadedMinPixels ? worker_count(height) : 1;
  // Several bands a worker, taken in turn: a worker the scheduler holds back
  // (a busy machine) delays only the band it is on.
  const std::size_t parts = workers == 1 ? 1 : std::min(workers * kBandsPerWorker, std::max<std::size_t>(1, height / kMinBandRows));
  const std::size_t chunk = (height + parts - 1) / parts;
  const std::size_t bands = (height + chunk - 1) / chunk;
  // The original rows each band reads beyond its own, copied by the workers
  // before any band writes. Kept with the calling thread: a fresh buffer of
  // this size is a new mapping faulted in and cleared on every call.
  const std::size_t halo_bytes = 2 * std::size_t(r) * row_bytes;
  thread_local std::unique_ptr<std::uint8_t[]> kept_halos;
  thread_local std::size_t kept_halo_bytes = 0;
  if (kept_halo_bytes < bands * halo_bytes) {
    kept_halos = std::make_unique_for_overwrite<std::uint8_t[]>(bands * halo_bytes);
    kept_halo_bytes = bands * halo_bytes;
  }
  std::uint8_t* const halos = kept_halos.get();
  const std::size_t threads = std::min(workers, bands);
  render::run_chunked(bands, threads, [&](std::size_t first, std::size_t end) {
    for (std::size_t b = first; b < end; ++b) {
      const std::int64_t y0 = std::int64_t(b * chunk), y1 = std::int64_t(std::min(height, (b + 1) * chunk));
      std::uint8_t* halo = halos + b * halo_bytes;
      for (std::int64_t j = 0; j < 2 * r; ++j) {
        const std::int64_t yy = j < r ? y0 - r + j : y1 + j - r;
        const std::int64_t clamped = std::clamp<std::int64_t>(yy, 0, std::int64_t(height) - 1);
        std::memcpy(halo + j * row_bytes, buf + std::size_t(clamped) * row_bytes, row_bytes);
      }
    }
  });
  std::atomic<std::size_t> next{0};
  render::run_scoped(threads, [&](std::size_t) {
    for (std::size_t b; (b = next.fetch_add(1)) < bands;) {
      direct_band(buf, width, height, b * chunk, std::min(height, (b + 1) * chunk), kernel, edges,
                  halos + b * halo_bytes);
    }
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

VectorWidth vector_width() {
  VectorWidth have = VectorWidth::Scalar;
#if defined(__SSE2__)
  have = VectorWidth::Sse2;
#endif
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = __builtin_cpu_supports("avx512bw");
  if (avx2) have = avx512 ? VectorWidth::Avx512 : VectorWidth::Avx2;
#endif
  return std::min(have, widest_allowed.load(std::memory_order_relaxed));
}

void limit_vector_width(VectorWidth widest) { widest_allowed.store(widest, std::memory_order_relaxed); }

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
  if (sigma <= kDirectMaxSigma) return direct_blur(pixels.data(), width, height, sigma, /*edges=*/false);
  const Kernel k(box_params(sigma));
  blur_rgba_round(pixels.data(), width, height, 3, 2 * std::size_t(box_radius(sigma)), k);
}

void blur_image_rgba(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, float sigma) {
  if (!usable(pixels, width, height, sigma)) return;
  if (sigma <= kDirectMaxSigma) return direct_blur(pixels.data(), width, height, sigma, /*edges=*/true);
  const Kernel k(box_params(sigma));
  for (int round = 0; round < 3; ++round) blur_rgba_round(pixels.data(), width, height, 1, 0, k);
}

}  // namespace marvokel::blur
