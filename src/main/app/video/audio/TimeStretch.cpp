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

namespace {

constexpr std::size_t kReadFrames = 48000;  // a second of the clip read at a time

// The clip's frames that the current step reads: the whole clip when it is in
// memory, else a stretch of it read from its store.
class InputWindow {
 public:
  explicit InputWindow(std::span<const std::int16_t> whole) : frames_(whole.size() / 2), held_(whole) {}
  InputWindow(const PcmStore& store, std::size_t start, std::size_t frames)
      : store_(&store), start_(start), frames_(frames) {}

  // Makes frames [a, b) (cut at the clip's end) readable.
  void hold(std::size_t a, std::size_t b) {
    if (!store_) return;
    b = std::min(b, frames_);
    if (a >= first_ && b <= first_ + held_.size() / 2 && !held_.empty()) return;
    first_ = a;
    const std::size_t last = std::min(frames_, std::max(b, a + kReadFrames));
    buffer_.resize((last - a) * 2);
    store_->read(start_ + a * 2, buffer_);
    held_ = buffer_;
  }
  std::int16_t sample(std::size_t index) const { return held_[index - first_ * 2]; }
  std::span<const std::int16_t> frames(std::size_t frame, std::size_t count) const {
    return held_.subspan((frame - first_) * 2, count * 2);
  }

 private:
  const PcmStore* store_ = nullptr;
  std::size_t start_ = 0;  // the clip's first sample in the store
  std::size_t frames_ = 0;
  std::size_t first_ = 0;  // the first frame held
  std::vector<std::int16_t> buffer_;
  std::span<const std::int16_t> held_;
};

// The overlap-add sums of the output frames still open; frames before the
// current step's start are final and leave through `emit`.
class OutputSums {
 public:
  OutputSums(std::size_t out_frames, const StretchSink& emit) : out_frames_(out_frames), emit_(emit) {}

  void add(std::size_t frame, float left, float right, float weight) {
    const std::size_t i = frame - first_;
    if (weights_.size() <= i) {
      weights_.resize(i + 1, 0.0f);
      sums_.resize((i + 1) * 2, 0.0f);
    }
    sums_[i * 2] += left;
    sums_[i * 2 + 1] += right;
    weights_[i] += weight;
  }

  // Hands out every frame before `end` (at most the output's length).
  bool finish_before(std::size_t end) {
    end = std::min(end, out_frames_);
    if (end <= first_) return true;
    const std::size_t count = end - first_;
    if (weights_.size() < count) {
      weights_.resize(count, 0.0f);
      sums_.resize(count * 2, 0.0f);
    }
    ready_.resize(count * 2);
    for (std::size_t i = 0; i < ready_.size(); ++i)
      ready_[i] = saturate_sample(sums_[i] / std::max(weights_[i / 2], 0.0001f));
    weights_.erase(weights_.begin(), weights_.begin() + static_cast<std::ptrdiff_t>(count));
    sums_.erase(sums_.begin(), sums_.begin() + static_cast<std::ptrdiff_t>(count * 2));
    first_ = end;
    return emit_(ready_);
  }

 private:
  std::size_t out_frames_;
  const StretchSink& emit_;
  std::size_t first_ = 0;  // the output frame of weights_[0]
  std::vector<float> sums_;
  std::vector<float> weights_;
  std::vector<std::int16_t> ready_;
};

// The waveform-similarity overlap-add over `frames` frames of `in` (speed
// already clamped and not 1): the output in order, a step at a time.
bool stretch(InputWindow& in, std::size_t frames, double speed, const StretchSink& emit) {
  const std::size_t window = std::min(frames, kWindowFrames);
  const std::size_t overlap = std::min(window - 1, kOverlapFrames);
  const std::size_t hop = window - overlap;
  const std::size_t out_frames =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::round(static_cast<double>(frames) / speed)));
  OutputSums out(out_frames, emit);

  std::optional<std::size_t> previous;
  for (std::size_t p = 0; p < out_frames; p += hop) {
    const auto n = static_cast<std::size_t>(std::round(static_cast<double>(p) * speed));
    if (n >= frames) break;
    // Everything this step reads: the previous window's tail, the search
    // around n and the window taken.
    in.hold(std::min(previous.value_or(n), n >= kSearchFrames ? n - kSearchFrames : 0),
            std::max(previous.value_or(n), n + kSearchFrames) + window + hop);
    std::size_t q = n;
    if (previous) {
      const std::size_t r = *previous;
      if (window - 1 == 0 || r + window > frames || n + overlap > frames) {
        q = std::max(n, r);
      } else {
        const auto reference = in.frames(r + hop, overlap);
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
            for (std::int16_t v : in.frames(lower, overlap)) energy += square(v);
            for (std::size_t k = lower; k <= upper; ++k) {
              if (k > lower) {
                energy -= square(in.sample((k - 1) * 2)) + square(in.sample((k - 1) * 2 + 1));
                energy += square(in.sample((k - 1 + overlap) * 2)) + square(in.sample((k - 1 + overlap) * 2 + 1));
              }
              if (energy < 1) continue;
              const double score = static_cast<double>(dot_product(reference, in.frames(k, overlap))) /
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
      out.add(p + w, static_cast<float>(in.sample((q + w) * 2)) * weight,
              static_cast<float>(in.sample((q + w) * 2 + 1)) * weight, weight);
    }
    // Later steps start at p + hop or after: the frames before are final.
    if (!out.finish_before(p + hop)) return false;
    previous = q;
  }
  return out.finish_before(out_frames);
}

double clamped_speed(double speed) { return std::isnan(speed) ? 1 : std::clamp(speed, kMinSpeed, kMaxSpeed); }

}  // namespace

PcmBuffer time_stretch(std::span<const std::int16_t> samples, double speed) {
  speed = clamped_speed(speed);
  if (samples.size() < 2 || std::abs(speed - 1) <= std::numeric_limits<double>::epsilon()) {
    return PcmBuffer(samples.begin(), samples.end());
  }
  PcmBuffer out;
  out.reserve(2 * std::max<std::size_t>(1, static_cast<std::size_t>(std::round(static_cast<double>(samples.size() / 2) / speed))));
  InputWindow in(samples);
  stretch(in, samples.size() / 2, speed, [&](std::span<const std::int16_t> part) {
    out.insert(out.end(), part.begin(), part.end());
    return true;
  });
  return out;
}

SharedPcm time_stretch_store(const PcmStore& source, SampleRange range, double speed) {
  speed = clamped_speed(speed);
  range.end = std::min(range.end, source.size());
  const std::size_t count = range.end > range.start ? range.end - range.start : 0;
  PcmStoreWriter writer;
  if (count < 2 || std::abs(speed - 1) <= std::numeric_limits<double>::epsilon()) {
    PcmBuffer copy(count);
    source.read(range.start, copy);
    return std::make_shared<const PcmStore>(std::move(copy));
  }
  InputWindow in(source, range.start, count / 2);
  if (!stretch(in, count / 2, speed, [&](std::span<const std::int16_t> part) { return writer.append(part); }))
    return nullptr;
  return std::move(writer).finish();
}

}  // namespace marvokel::audio
