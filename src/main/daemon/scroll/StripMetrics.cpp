#include "daemon/scroll/StripMetrics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marvokel::daemon::scroll {

std::int64_t stripDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t count = std::min(a.size(), b.size()) & ~std::size_t{3};
  const std::uint8_t* pa = a.data();
  const std::uint8_t* pb = b.data();
  std::size_t i = 0;
  std::int64_t sum = 0;
#if defined(__SSE2__)
  // Alpha is the high byte of each little-endian pixel word: masking it to 0 in
  // both inputs leaves it out of the sum of absolute differences.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  for (; i + 32 <= count; i += 32) {
    const __m128i a0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i)), colour);
    const __m128i b0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i)), colour);
    const __m128i a1 =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i + 16)), colour);
    const __m128i b1 =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 16)), colour);
    acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a0, b0));
    acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(a1, b1));
  }
  const __m128i acc = _mm_add_epi64(acc0, acc1);
  sum = _mm_cvtsi128_si64(acc) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc));
#endif
  for (; i < count; i += 4) {
    sum += std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) + std::abs(pa[i + 2] - pb[i + 2]);
  }
  return sum;
}

double compareStrips(const RgbaView& a, const RgbaView& b) {
  if (b.empty() || a.width != b.width || a.height < b.height) {
    return std::numeric_limits<double>::infinity();
  }
  const int offset = a.height - b.height;
  std::int64_t sum = 0;
  for (int r = 0; r < b.height; ++r) {
    sum += stripDifference(a.row(offset + r), b.row(r));
  }
  return static_cast<double>(sum) / (static_cast<double>(b.width) * b.height);
}

bool sameRow(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

bool sameStrip(const RgbaView& a, const RgbaView& b) {
  if (a.width != b.width || a.height != b.height) {
    return false;
  }
  for (int r = 0; r < a.height; ++r) {
    if (!sameRow(a.row(r), b.row(r))) {
      return false;
    }
  }
  return true;
}

}  // namespace marvokel::daemon::scroll
