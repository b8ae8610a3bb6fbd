// The daemon's resident memory around a burst of "ocr recognize" requests:
// after one request, then after `burst` more sent at once (the text-capture
// intent pressed again and again). The counters are in MiB; "ratio" is the
// memory after the burst over the memory after the first request.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"
#include "support/TextPicture.h"

namespace {

using marvokel::json::Json;
using namespace marvokel::test;
using namespace std::chrono_literals;

// VmRSS of a process in MiB; 0 when it cannot be read.
double residentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::string textFile(const TempTree& tree) {
  const std::string path = (tree / "text.png").string();
  textPicture({"Invoice number 4721", "Shipped to Berlin today"}, {900, 200}).save(QString::fromStdString(path), "PNG");
  return path;
}

// Sends `count` requests at once and waits for every answer.
bool recognize(DaemonProcess& daemon, const std::string& image, int count, int& next) {
  for (int i = 0; i < count; ++i) {
    const Json line{{"id", "o" + std::to_string(next + i)},
                    {"module", "ocr"},
                    {"method", "recognize"},
                    {"params", {{"imagePath", image}}}};
    daemon.write(line.dump() + "\n");
  }
  next += count;
  for (int answered = 0; answered < count; ++answered) {
    const Json answer = daemon.readJson(600s);
    if (answer["success"] != true) return false;
  }
  return true;
}

void OcrBurstMemory(benchmark::State& state) {
  ensureApplication();
  const int burst = static_cast<int>(state.range(0));
  TempTree tree;
  const std::string image = textFile(tree);
  for (auto _ : state) {
    DaemonProcess daemon;
    daemon.expectReady();
    int next = 0;
    if (!recognize(daemon, image, 1, next)) return state.SkipWithError("the first request failed");
    const double afterOne = residentMiB(daemon.pid());
    if (!recognize(daemon, image, burst - 1, next)) return state.SkipWithError("a request of the burst failed");
    const double afterBurst = residentMiB(daemon.pid());
    state.counters["rss_after_1_MiB"] = afterOne;
    state.counters["rss_after_burst_MiB"] = afterBurst;
    state.counters["ratio"] = afterOne > 0 ? afterBurst / afterOne : 0;
  }
}

}  // namespace

BENCHMARK(OcrBurstMemory)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
