#include "app/video/audio/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "app/video/audio/Mix.h"

namespace marvokel::audio {

namespace {

constexpr std::size_t kWindowFrames = 1024;
constexpr std::size_t kOverlapFrames = 768;
constexpr std::size_t kSearchFrames = 480;

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::int64_t dot_product_avx2(const std::int16_t* a, const std::int16_t* b,
                                                             std::size_t n) {
  // Products of 16-bit values fit 32 bits (even -32768 x -32768); they are
  // widened to 64 bits before summing, so the sum equals the plain loop's.
  __m256i sum_low = _mm256_setzero_si256();
  __m256i sum_high = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i va = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
    const __m256i vb = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    const __m256i products = _mm256_mullo_epi32(va, vb);
    sum_low = _mm256_add_epi64(sum_low, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(products)));
    sum_high = _mm256_add_epi64(sum_high, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(products, 1)));
  }
  alignas(32) std::int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(sum_low, sum_high));
  std::int64_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; i < n; ++i) sum += static_cast<std::int64_t>(a[i]) * b[i];
  return sum;
}

bool has_avx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif

std::int64_t square(std::int16_t v) { return static_cast<std::int64_t>(v) * v; }

}  // namespace

std::int64_t dot_product_scalar(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<std::int64_t>(a[i]) * b[i];
  return sum;
}

std::int64_t dot_product(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
#if defined(__x86_64__)
  if (has_avx2()) return dot_product_avx2(a.data(), b.data(), std::min(a.size(), b.size()));
#endif
  return dot_product_scalar(a, b);
}

PcmBuffer time_stretch(std::span<const std::int16_t> samples, double speed) {
  if (std::isnan(speed)) speed = 1;
  speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
  if (samples.size() < 2 || std::abs(speed - 1) <= std::numeric_limits<double>::epsilon()) {
    return PcmBuffer(samples.begin(), samples.end());
  }
  const std::size_t frames = samples.size() / 2;
  const std::size_t window = std::min(frames, kWindowFrames);
  const std::size_t overlap = std::min(window - 1, kOverlapFrames);
  const std::size_t hop = window - overlap;
  const std::size_t out_frames =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::round(static_cast<double>(frames) / speed)));

  std::vector<float> accumulator(out_frames * 2, 0.0f);
  std::vector<float> weights(out_frames, 0.0f);
  const auto frame_at = [&](std::size_t frame) { return samples.subspan(frame * 2); };

  std::optional<std::size_t> previous;
  for (std::size_t p = 0; p < out_frames; p += hop) {
    const auto n = static_cast<std::size_t>(std::round(static_cast<double>(p) * speed));
    if (n >= frames) break;
    std::size_t q = n;
    if (previous) {
      const std::size_t r = *previous;
      if (window - 1 == 0 || r + window > frames || n + overlap > frames) {
        q = std::max(n, r);
      } else {
        const auto reference = frame_at(r + hop).first(overlap * 2);
        if (std::ranges::all_of(reference, [](std::int16_t v) { return v == 0; })) {
          q = std::max(n, r);
        } else {
          const std::size_t floor = speed >= 1 ? r : 0;
          const std::size_t lower = std::max(n >= kSearchFrames ? n - kSearchFrames : 0, floor);
          const std::size_t upper = std::min(n + kSearchFrames, frames - overlap);
          if (lower > upper) {
            q = std::max(n, floor);
          } else {
            std::size_t best = std::clamp(n, lower, upper);
            double best_score = -std::numeric_limits<double>::infinity();
            std::int64_t energy = 0;
            for (std::int16_t v : frame_at(lower).first(overlap * 2)) energy += square(v);
            for (std::size_t k = lower; k <= upper; ++k) {
              if (k > lower) {
                energy -= square(samples[(k - 1) * 2]) + square(samples[(k - 1) * 2 + 1]);
                energy += square(samples[(k - 1 + overlap) * 2]) + square(samples[(k - 1 + overlap) * 2 + 1]);
              }
              if (energy < 1) continue;
              const double score = static_cast<double>(dot_product(reference, frame_at(k).first(overlap * 2))) /
                                   std::sqrt(static_cast<double>(energy));
              const auto distance = [n](std::size_t c) { return c > n ? c - n : n - c; };
              if (score > best_score || (score == best_score && distance(k) < distance(best))) {
                best_score = score;
                best = k;
              }
            }
            q = best;
          }
        }
      }
      q = std::min(q, frames - 1);
    }
    const std::size_t length = std::min({frames - q, window, out_frames - p});
    for (std::size_t w = 0; w < length; ++w) {
      float weight = 1.0f;
      if (length > 1) {
        weight = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(w) /
                                        static_cast<float>(length - 1));
      }
      accumulator[(p + w) * 2] += static_cast<float>(samples[(q + w) * 2]) * weight;
      accumulator[(p + w) * 2 + 1] += static_cast<float>(samples[(q + w) * 2 + 1]) * weight;
      weights[p + w] += weight;
    }
    previous = q;
  }

  PcmBuffer out(out_frames * 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = saturate_sample(accumulator[i] / std::max(weights[i / 2], 0.0001f));
  }
  return out;
}

}  // namespace marvokel::audio
