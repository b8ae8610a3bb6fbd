// Turning one full-HD server frame into RGBA, as every grab and recorded frame does.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/PixelFormat.h"

namespace {

using marvokel::platform::Paint;
using marvokel::platform::paintServerImage;
using marvokel::platform::RgbaImage;
using marvokel::platform::ServerImageFormat;

void convert(benchmark::State& state, ServerImageFormat format) {
  constexpr int width = 1920, height = 1080;
  const int bytes = format.bitsPerPixel / 8;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * bytes, 0x5A);
  RgbaImage out(width, height);
  for (auto _ : state) {
    paintServerImage(frame.data(), frame.size(), width, height, format, out, 0, 0, Paint::replace);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

void BM_ConvertBgrx(benchmark::State& state) { convert(state, ServerImageFormat{}); }
void BM_ConvertRgb565(benchmark::State& state) { convert(state, ServerImageFormat{16, 16, 0xF800, 0x07E0, 0x001F, true}); }

BENCHMARK(BM_ConvertBgrx);
BENCHMARK(BM_ConvertRgb565);

}  // namespace

BENCHMARK_MAIN();
