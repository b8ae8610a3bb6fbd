// capture-area through the built daemon against `ffmpeg -f x11grab -frames:v 1`
// of the same area, both writing a PNG file, with 5 and 20 windows on screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace {

using marvokel::json::Json;
using namespace marvokel::test;

constexpr int kWidth = 1920, kHeight = 1080;

// Windows spread over the screen, each with its own colour.
std::unique_ptr<TestWindows> windowsOnScreen(int count, bool withPopup) {
  std::vector<std::string> specs;
  for (int i = 0; i < count; ++i) {
    char spec[64];
    std::snprintf(spec, sizeof spec, "400x300+%d+%d:Bench %d:%06X", (i * 83) % 1500, (i * 47) % 760, i,
                  0x202020 + i * 0x0A0B0C);
    specs.push_back(spec);
  }
  if (withPopup) specs.push_back("300x200+800+400:Popup:CC3300:override");
  return std::make_unique<TestWindows>(specs, TestWindows::Wait::untilMapped);
}

void CaptureAreaThroughDaemon(benchmark::State& state) {
  ensureApplication();
  const bool excluding = state.range(1) != 0;
  auto windows = windowsOnScreen(static_cast<int>(state.range(0)), excluding);
  TempTree tree;
  DaemonProcess daemon;
  daemon.expectReady();
  Json params{{"path", (tree / "shot.png").string()}, {"x", 0}, {"y", 0}, {"width", kWidth}, {"height", kHeight}};
  if (excluding) params["excludedWindowIds"] = Json::array({windows->ids().back()});
  const std::string line = Json{{"id", "b"}, {"module", "screenshot"}, {"method", "capture-area"}, {"params", params}}.dump() + "\n";
  for (auto _ : state) {
    daemon.write(line);
    const Json answer = daemon.readJson();
    if (answer["success"] != true) state.SkipWithError(answer.dump().c_str());
  }
}

void FfmpegX11Grab(benchmark::State& state) {
  ensureApplication();
  auto windows = windowsOnScreen(static_cast<int>(state.range(0)), false);
  TempTree tree;
  const char* display = std::getenv("DISPLAY");
  const std::vector<std::string> argv{"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                                      std::string(display ? display : ":0") + "+0,0", "-frames:v", "1",
                                      (tree / "ffmpeg.png").string()};
  for (auto _ : state) {
    const auto result = runProgram(argv);
    if (result.code != 0) state.SkipWithError(result.errors.c_str());
  }
}

}  // namespace

BENCHMARK(CaptureAreaThroughDaemon)->Args({5, 0})->Args({20, 0})->Args({5, 1})->Args({20, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(FfmpegX11Grab)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
