#include "app/render/Blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace marvokel::blur {
namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels random_pixels(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Pixels p(std::size_t(w) * h * 4);
  for (auto& b : p) b = std::uint8_t(rng());
  return p;
}

Pixels constant_pixels(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       std::uint8_t a) {
  Pixels p(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) {
    p[i] = r;
    p[i + 1] = g;
    p[i + 2] = b;
    p[i + 3] = a;
  }
  return p;
}

// Straightforward single-threaded blurs built on the one-line pass, one
// column at a time, as the filter is defined; the library's strips, chunks
// and threads must give the same bytes.
Pixels line_passes(Pixels line, std::size_t n, int channels, const BoxParams& p, int count) {
  Pixels out(line.size());
  for (int i = 0; i < count; ++i) {
    box_pass(line, out, n, channels, p);
    std::swap(line, out);
  }
  return line;
}

void reference_rows(Pixels& img, std::uint32_t w, std::uint32_t h, int bpp, const BoxParams& p, int count,
                    std::size_t pad) {
  for (std::uint32_t y = 0; y < h; ++y) {
    Pixels line((w + 2 * pad) * bpp, 0);
    std::copy_n(img.begin() + std::size_t(y) * w * bpp, w * bpp, line.begin() + pad * bpp);
    line = line_passes(line, w + 2 * pad, bpp, p, count);
    std::copy_n(line.begin() + pad * bpp, w * bpp, img.begin() + std::size_t(y) * w * bpp);
  }
}

void reference_columns(Pixels& img, std::uint32_t w, std::uint32_t h, int bpp, const BoxParams& p, int count,
                       std::size_t pad) {
  for (std::uint32_t x = 0; x < w; ++x) {
    Pixels line((h + 2 * pad) * bpp, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (int c = 0; c < bpp; ++c) line[(pad + y) * bpp + c] = img[(std::size_t(y) * w + x) * bpp + c];
    }
    line = line_passes(line, h + 2 * pad, bpp, p, count);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (int c = 0; c < bpp; ++c) img[(std::size_t(y) * w + x) * bpp + c] = line[(pad + y) * bpp + c];
    }
  }
}

Pixels reference_image(Pixels img, std::uint32_t w, std::uint32_t h, float sigma) {
  const auto p = box_params(sigma);
  for (int round = 0; round < 3; ++round) {
    reference_rows(img, w, h, 4, p, 1, 0);
    reference_columns(img, w, h, 4, p, 1, 0);
  }
  return img;
}

Pixels reference_region(Pixels img, std::uint32_t w, std::uint32_t h, float sigma) {
  const auto p = box_params(sigma);
  const std::size_t pad = 2 * box_radius(sigma);
  reference_rows(img, w, h, 4, p, 3, pad);
  reference_columns(img, w, h, 4, p, 3, pad);
  return img;
}

Pixels reference_alpha(Pixels img, std::uint32_t w, std::uint32_t h, float sigma) {
  const auto p = box_params(sigma);
  Pixels alpha(std::size_t(w) * h);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = img[i * 4 + 3];
  for (int round = 0; round < 3; ++round) {
    reference_rows(alpha, w, h, 1, p, 1, 0);
    reference_columns(alpha, w, h, 1, p, 1, 0);
  }
  for (std::size_t i = 0; i < alpha.size(); ++i) img[i * 4 + 3] = alpha[i];
  return img;
}

TEST(BoxParams, MatchTheDocumentedSigmas) {
  struct Case {
    float sigma;
    std::uint32_t r, w, denom, radius;
  };
  const Case cases[] = {
      {1, 0, 256, 1536, 1},
      {2, 1, 384, 3840, 2},
      {3, 2, 427, 5974, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    const auto p = box_params(c.sigma);
    EXPECT_EQ(p.r, c.r);
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.denom, c.denom);
    EXPECT_EQ(box_radius(c.sigma), c.radius);
  }
  EXPECT_EQ(box_radius(0), 0u);
  EXPECT_EQ(box_radius(-2), 0u);
}

TEST(BoxParams, VarianceOfThreePassesMatchesSigma) {
  // Three boxes of taps (w, 1024 x (2r+1), w) / denom have variance
  // 3 x (sum of k^2 weights); it must track sigma^2 for any sigma.
  for (float sigma : {0.7f, 1.3f, 4.5f, 17.0f, 100.0f}) {
    const auto p = box_params(sigma);
    double second_moment = 0;
    for (std::int64_t k = -std::int64_t(p.r); k <= std::int64_t(p.r); ++k) second_moment += 1024.0 * k * k;
    second_moment += 2.0 * p.w * double(p.r + 1) * double(p.r + 1);
    const double variance = 3 * second_moment / p.denom;
    EXPECT_NEAR(std::sqrt(variance), sigma, sigma * 0.01) << sigma;
  }
}

TEST(BoxPass, ImpulseAtSigmaOne) {
  const Pixels in = {0, 0, 255, 0, 0};
  Pixels out(5);
  box_pass(in, out, 5, 1, box_params(1));
  EXPECT_EQ(out, (Pixels{0, 43, 170, 43, 0}));
}

TEST(BoxPass, ChannelsAreIndependentAndLinesShorterThanTheBoxClamp) {
  // Four interleaved channels must each give what a one-channel pass gives,
  // also when the box is wider than the line (clamped edges).
  for (float sigma : {1.0f, 2.5f, 9.0f}) {
    for (std::size_t n : {1u, 2u, 3u, 7u, 40u}) {
      const Pixels rgba = random_pixels(std::uint32_t(n), 1, unsigned(n * 7 + sigma));
      Pixels out(rgba.size());
      box_pass(rgba, out, n, 4, box_params(sigma));
      for (int c = 0; c < 4; ++c) {
        Pixels channel(n), channel_out(n);
        for (std::size_t i = 0; i < n; ++i) channel[i] = rgba[i * 4 + c];
        box_pass(channel, channel_out, n, 1, box_params(sigma));
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(out[i * 4 + c], channel_out[i]) << "sigma " << sigma << " n " << n << " i " << i;
        }
      }
    }
  }
}

TEST(Blur, ConstantOpaqueImageKeptByImageAndAlphaBlursThinnedByRegionBlur) {
  const std::uint32_t w = 40, h = 30;
  for (float sigma : {0.5f, 1.0f, 3.0f, 12.0f}) {
    SCOPED_TRACE(sigma);
    const Pixels original = constant_pixels(w, h, 200, 100, 50, 255);
    Pixels image = original;
    blur_image_rgba(image, w, h, sigma);
    EXPECT_EQ(image, original);
    Pixels alpha = original;
    blur_alpha(alpha, w, h, sigma);
    EXPECT_EQ(alpha, original);

    Pixels region = original;
    blur_region_rgba(region, w, h, sigma);
    const auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return region[(std::size_t(y) * w + x) * 4 + c]; };
    EXPECT_LT(at(0, 0, 3), 255);
    EXPECT_LT(at(0, 0, 0), 200);
    EXPECT_LT(at(w - 1, h / 2, 3), at(w / 2, h / 2, 3) + 1);
    EXPECT_LT(at(w - 1, h / 2, 3), 255);
  }
}

TEST(Blur, RegionBlurKeepsTheMiddleOfALargeConstantImage) {
  const std::uint32_t w = 60, h = 60;
  Pixels region = constant_pixels(w, h, 10, 20, 30, 255);
  blur_region_rgba(region, w, h, 1);
  const std::size_t middle = (std::size_t(30) * w + 30) * 4;
  EXPECT_EQ(region[middle + 3], 255);
  EXPECT_EQ(region[middle], 10);
}

TEST(Blur, SinglePixel) {
  Pixels white = {255, 255, 255, 255};
  blur_image_rgba(white, 1, 1, 1);
  EXPECT_EQ(white, (Pixels{255, 255, 255, 255}));
  blur_region_rgba(white, 1, 1, 1);
  EXPECT_LT(white[3], 255);
}

TEST(Blur, NonPositiveOrNanSigmaChangesNothing) {
  const Pixels original = random_pixels(9, 7, 3);
  for (float sigma : {0.0f, -1.0f, std::nanf(""), -INFINITY, INFINITY}) {
    Pixels a = original, b = original, c = original;
    blur_alpha(a, 9, 7, sigma);
    blur_region_rgba(b, 9, 7, sigma);
    blur_image_rgba(c, 9, 7, sigma);
    EXPECT_EQ(a, original);
    EXPECT_EQ(b, original);
    EXPECT_EQ(c, original);
  }
}

TEST(Blur, SameBytesAsTheColumnByColumnDefinitionAtAnySize) {
  // 255 x 257 is just below the threaded size, 256 x 256 just above; odd
  // widths leave partial column strips; 1000 x 67 and 70 x 1000 give uneven chunks.
  struct Size {
    std::uint32_t w, h;
  };
  for (const Size s : {Size{255, 257}, Size{256, 256}, Size{301, 233}, Size{1000, 67}, Size{70, 1000}, Size{3, 5}}) {
    for (float sigma : {1.0f, 2.7f, 4.5f, 20.0f}) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " sigma " << sigma);
      const Pixels original = random_pixels(s.w, s.h, s.w * 31 + s.h);
      // Small sigmas take the direct kernel (checked against a Gaussian below).
      if (sigma > 4.0f) {
        Pixels image = original;
        blur_image_rgba(image, s.w, s.h, sigma);
        EXPECT_TRUE(image == reference_image(original, s.w, s.h, sigma));
        Pixels region = original;
        blur_region_rgba(region, s.w, s.h, sigma);
        EXPECT_TRUE(region == reference_region(original, s.w, s.h, sigma));
      }
      Pixels alpha = original;
      blur_alpha(alpha, s.w, s.h, sigma);
      EXPECT_TRUE(alpha == reference_alpha(original, s.w, s.h, sigma));
    }
  }
}

// The Gaussian the colour blurs approximate, in doubles over the same reach
// (3 sigma), edges repeated or transparent, rounded once at the end.
Pixels float_gaussian(const Pixels& in, int w, int h, float sigma, bool edges) {
  const int r = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<double> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
  for (double& v : k) v /= sum;
  const auto at = [&](const auto& buf, int x, int y, int c) -> double {
    if (edges) {
      x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
    } else if (x < 0 || y < 0 || x >= w || y >= h) {
      return 0;
    }
    return buf[(std::size_t(y) * w + x) * 4 + c];
  };
  std::vector<double> rows(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        double a = 0;
        for (int i = -r; i <= r; ++i) a += k[i + r] * at(in, x + i, y, c);
        rows[(std::size_t(y) * w + x) * 4 + c] = a;
      }
  Pixels out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        double a = 0;
        for (int i = -r; i <= r; ++i) a += k[i + r] * at(rows, x, y + i, c);
        out[(std::size_t(y) * w + x) * 4 + c] = std::uint8_t(std::lround(std::clamp(a, 0.0, 255.0)));
      }
  return out;
}

TEST(Blur, SmallSigmasAreTheGaussianWithinRoundingAtAnySize) {
  // Below and above the threaded size, uneven bands (each band reads its
  // neighbours' rows), and lines shorter than the kernel.
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{255, 257}, Size{256, 256}, Size{301, 233}, Size{70, 1000}, Size{3, 5}}) {
    for (const float sigma : {0.5f, 1.0f, 2.0f, 3.3f, 4.0f}) {
      for (const bool edges : {true, false}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " sigma " << sigma << (edges ? " image" : " region"));
        const Pixels original = random_pixels(s.w, s.h, s.w * 31 + s.h);
        Pixels blurred = original;
        if (edges) blur_image_rgba(blurred, s.w, s.h, sigma);
        else blur_region_rgba(blurred, s.w, s.h, sigma);
        const Pixels expected = float_gaussian(original, s.w, s.h, sigma, edges);
        int worst = 0;
        double total = 0;
        for (std::size_t i = 0; i < blurred.size(); ++i) {
          const int d = std::abs(int(blurred[i]) - int(expected[i]));
          worst = std::max(worst, d);
          total += d;
        }
        EXPECT_LE(worst, 3);
        EXPECT_LT(total / double(blurred.size()), 1.0);
      }
    }
  }
}

// The small-sigma kernel has loops for each vector width (and, where the
// weights allow, over paired taps); a user's processor takes whichever it
// has, so each must give the bytes of the plain loop. Odd widths leave
// vector tails; sigma 0.5 has a middle weight too heavy to pair.
TEST(Blur, EveryVectorWidthGivesTheBytesOfThePlainLoop) {
  struct Limit {
    VectorWidth previous = vector_width();
    ~Limit() { limit_vector_width(VectorWidth::Avx512); }
  } restore;
  const VectorWidth widest = restore.previous;
  struct Size {
    std::uint32_t w, h;
  };
  for (const Size s : {Size{301, 233}, Size{97, 13}, Size{5, 9}}) {
    const Pixels original = random_pixels(s.w, s.h, s.w * 7 + s.h);
    for (const float sigma : {0.5f, 1.0f, 1.7f, 4.0f}) {
      for (const bool edges : {true, false}) {
        limit_vector_width(VectorWidth::Scalar);
        Pixels plain = original;
        if (edges) blur_image_rgba(plain, s.w, s.h, sigma);
        else blur_region_rgba(plain, s.w, s.h, sigma);
        for (const VectorWidth width : {VectorWidth::Sse2, VectorWidth::Avx2, VectorWidth::Avx512}) {
          if (width > widest) continue;
          SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " sigma " << sigma << " width " << int(width)
                                          << (edges ? " image" : " region"));
          limit_vector_width(width);
          ASSERT_EQ(vector_width(), width);
          Pixels blurred = original;
          if (edges) blur_image_rgba(blurred, s.w, s.h, sigma);
          else blur_region_rgba(blurred, s.w, s.h, sigma);
          EXPECT_TRUE(blurred == plain);
        }
      }
    }
  }
}

TEST(Blur, WorkerCount) {
  EXPECT_EQ(worker_count(0), 1u);
  EXPECT_EQ(worker_count(63), 1u);
  EXPECT_GE(worker_count(64), 1u);
  EXPECT_LE(worker_count(64), 2u);
  EXPECT_LE(worker_count(100000), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace marvokel::blur
