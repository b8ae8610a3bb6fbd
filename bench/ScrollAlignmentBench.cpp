// Alignment of one pair of 2880 x 1800 scroll frames: auto-scroll waits for
// each pair, so this must stay well under the capture interval.
#include <cstdint>
#include <optional>
#include <random>

#include <benchmark/benchmark.h>

#include "daemon/scroll/ScrollFrameAligner.h"
#include "support/ScrollPageFixture.h"

namespace {

using marvokel::daemon::scroll::findOverlap;
using marvokel::daemon::scroll::ScrollFrameAlignment;

constexpr int kWidth = 2880;
constexpr int kFrameHeight = 1800;
constexpr int kHeader = 52;
constexpr int kFooter = 48;
constexpr int kStep = 1260;  // about 70 % of the view, as auto-scroll steps

struct Pair {
  QImage top;
  QImage bottom;
  int expectedOverlap = 0;
  ScrollFrameAlignment truth;
};

Pair textPair() {
  const auto page = marvokel::test::makeScrollPage(kWidth, kHeader, 4000, kFooter, 11);
  const int visible = kFrameHeight - kHeader - kFooter;
  return {page.frame(0, kFrameHeight), page.frame(kStep, kFrameHeight), kFrameHeight - kStep,
          {kHeader + visible - kStep, kFooter}};
}

// The centred 800 columns repeat every 10 rows, the bottom frame's content is
// re-rendered one level off in places (no row is byte-identical), and the
// caller's expected overlap points at a wrong repeat: only the full-width
// search finds the position.
Pair wideSearchPair() {
  auto page = marvokel::test::makeScrollPage(kWidth, kHeader, 4000, kFooter, 12);
  const int x0 = (kWidth - 800) / 2;
  for (int y = 0; y < page.content.height(); ++y) {
    std::uint8_t* row = page.content.scanLine(y) + x0 * 4;
    const std::uint8_t level = ((y / 5) % 2 == 0) ? 40 : 230;
    for (int x = 0; x < 800 * 4; ++x) row[x] = (x % 4 == 3) ? 255 : level;
  }
  const int visible = kFrameHeight - kHeader - kFooter;
  Pair pair{page.frame(0, kFrameHeight), page.frame(kStep + 3, kFrameHeight), kFrameHeight - kStep,
            {kHeader + visible - kStep - 3, kFooter}};
  for (int y = kHeader; y < kFrameHeight - kFooter; ++y) {
    std::uint8_t* row = pair.bottom.scanLine(y);
    for (int x = y % 5; x < kWidth; x += 5) row[x * 4 + 2] ^= 1u;
  }
  return pair;
}

void alignPair(benchmark::State& state, const Pair& pair) {
  const auto check = findOverlap(pair.top, pair.bottom, pair.expectedOverlap, [] { return false; });
  if (!check || *check != pair.truth) {
    state.SkipWithError("the pair does not align to its known overlap");
    return;
  }
  for (auto _ : state) {
    auto result = findOverlap(pair.top, pair.bottom, pair.expectedOverlap, [] { return false; });
    benchmark::DoNotOptimize(result);
  }
}

void BM_FindOverlapTypical(benchmark::State& state) {
  static const Pair pair = textPair();
  alignPair(state, pair);
}

void BM_FindOverlapWideSearch(benchmark::State& state) {
  static const Pair pair = wideSearchPair();
  alignPair(state, pair);
}

BENCHMARK(BM_FindOverlapTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOverlapWideSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
