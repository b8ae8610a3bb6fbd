// Blur, drop shadow, fills and image draws at 4K, the sizes of full-screen
// exports and video frames.
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "app/render/Blur.h"
#include "app/render/RasterCanvas.h"
#include "app/render/CanvasBands.h"

namespace {

using namespace marvokel;

constexpr std::uint32_t kWidth = 3840;
constexpr std::uint32_t kHeight = 2160;

std::vector<std::uint8_t> noise(std::size_t bytes) {
  std::vector<std::uint8_t> v(bytes);
  std::mt19937 rng(7);
  for (auto& b : v) b = std::uint8_t(rng());
  return v;
}

QImage noise_image(int w, int h) {
  QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
  std::mt19937 rng(11);
  for (int y = 0; y < h; ++y) {
    auto* p = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      p[x * 4 + 3] = 255;
      for (int c = 0; c < 3; ++c) p[x * 4 + c] = std::uint8_t(rng());
    }
  }
  return img;
}

// Seconds per pixel (shown as e.g. "2.1n" for 2.1 ns).
void per_pixel(benchmark::State& state, double pixels) {
  state.counters["per_pixel"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BlurImage4K(benchmark::State& state) {
  auto pixels = noise(std::size_t(kWidth) * kHeight * 4);
  const float sigma = float(state.range(0));
  for (auto _ : state) {
    blur::blur_image_rgba(pixels, kWidth, kHeight, sigma);
    benchmark::DoNotOptimize(pixels.data());
  }
  per_pixel(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_BlurImage4K)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurRegion4K(benchmark::State& state) {
  auto pixels = noise(std::size_t(kWidth) * kHeight * 4);
  const float sigma = float(state.range(0));
  for (auto _ : state) {
    blur::blur_region_rgba(pixels, kWidth, kHeight, sigma);
    benchmark::DoNotOptimize(pixels.data());
  }
  per_pixel(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_BlurRegion4K)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurAlphaShadowOffscreen(benchmark::State& state) {
  const std::uint32_t w = 1200, h = 800;
  auto pixels = noise(std::size_t(w) * h * 4);
  for (auto _ : state) {
    blur::blur_alpha(pixels, w, h, 20);
    benchmark::DoNotOptimize(pixels.data());
  }
  per_pixel(state, double(w) * h);
}
BENCHMARK(BM_BlurAlphaShadowOffscreen)->Unit(benchmark::kMillisecond);

void BM_DropShadow4KRect(benchmark::State& state) {
  auto canvas = *canvas::RasterCanvas::create(kWidth, kHeight);
  QPainterPath rect;
  rect.addRoundedRect(QRectF(200, 150, kWidth - 400, kHeight - 300), 24, 24);
  canvas.shadow = canvas::CanvasShadow{{0, 0, 0, 0.5f}, 50, 0, 15};
  for (auto _ : state) {
    canvas.fill_path(rect, {1, 1, 1, 1});
    benchmark::DoNotOptimize(canvas.pixmap().constBits());
  }
  per_pixel(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_DropShadow4KRect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillRect4K(benchmark::State& state) {
  const bool clipped = state.range(0) != 0;
  auto canvas = *canvas::RasterCanvas::create(kWidth, kHeight);
  if (clipped) {
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, kWidth, kHeight));
    canvas.clip_path(clip, canvas::FillRule::NonZero);
  }
  QPainterPath rect;
  rect.addRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
  for (auto _ : state) {
    canvas.fill_path(rect, {0.2f, 0.4f, 0.6f, 0.5f});
    benchmark::DoNotOptimize(canvas.pixmap().constBits());
  }
  per_pixel(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_FillRect4K)->Arg(0)->Arg(1)->ArgNames({"clipped"})->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1080p frame scaled onto a 4K canvas: row bands against one draw.
void BM_ImageDraw4K(benchmark::State& state) {
  const bool banded = state.range(0) != 0;
  const QImage frame = noise_image(1920, 1080);
  QImage target(int(kWidth), int(kHeight), QImage::Format_RGBA8888_Premultiplied);
  target.fill(0);
  const canvas::Transform t = canvas::Transform::scaling(2, 2);
  const canvas::Paint paint{1, canvas::BlendMode::SourceOver, canvas::SamplingQuality::Bilinear};
  for (auto _ : state) {
    if (banded) {
      canvas::draw_pixmap_full(target, frame, paint, t, nullptr);
    } else {
      QPainter p(&target);
      canvas::setup_painter(p, paint, canvas::Edges::Aliased);
      p.setTransform(t.to_qt());
      p.drawImage(QPointF(0, 0), frame);
    }
    benchmark::DoNotOptimize(target.constBits());
  }
  per_pixel(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_ImageDraw4K)->Arg(0)->Arg(1)->ArgNames({"banded"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
