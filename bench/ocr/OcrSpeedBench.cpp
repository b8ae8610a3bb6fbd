// Text recognition of rendered blocks: the built daemon's "ocr recognize" (as
// the app asks it, engines warm after the first request) against the
// tesseract command line given the block's languages, interleaved in one
// run. The command line runs as people run it and with one OpenMP thread
// (as the daemon runs Tesseract); the ratio is over the faster of the two.
// Medians of `runs`, error rates per block (edit distance, white space left
// out), the load beside each row. Needs an X display; run by hand or through
// bench/run-peers:
//   build/bin/ocr_speed_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../peers/PeerTiming.h"
#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"
#include "support/TextBlocks.h"

namespace {

using marvokel::bench::load_average;
using marvokel::json::Json;
using namespace marvokel::test;
using namespace std::chrono_literals;

double elapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

// The daemon's text for `image`; nothing when the request fails.
std::optional<QString> recognize(DaemonProcess& daemon, const std::string& image, int& next) {
  const std::string id = "o" + std::to_string(next++);
  daemon.write(Json{{"id", id}, {"module", "ocr"}, {"method", "recognize"}, {"params", {{"imagePath", image}}}}.dump() +
               "\n");
  for (;;) {
    const Json answer = daemon.readJson(120s);
    if (answer.value("id", "") != id) continue;
    if (answer.value("success", false) != true) return std::nullopt;
    return QString::fromStdString(answer["result"]["text"].get<std::string>());
  }
}

// `tesseract` as a shell would start it, or held to one OpenMP thread.
std::optional<QString> commandLine(const std::filesystem::path& image, const std::string& languages, bool oneThread) {
  if (oneThread) return tesseractCommandLine(image, languages, 120s);
  DaemonProcess cli({"/usr/bin/env", "-u", "OMP_THREAD_LIMIT", "tesseract", image.string(), "-", "-l", languages});
  cli.closeStdin();
  std::string out;
  while (auto line = cli.readLine(120s)) out += *line + "\n";
  const auto status = cli.waitExit(120s);
  if (!status || !status->exited || status->code != 0) return std::nullopt;
  return QString::fromStdString(out);
}

}  // namespace

int main(int argc, char** argv) {
  ensureApplication();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TempTree folder;
  DaemonProcess daemon;
  daemon.expectReady();
  int next = 0;

  std::printf("| block | ours ms | CLI ms | CLI 1 thread ms | ours / faster CLI | ours CER | CLI CER | -l | load |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  // English and mixed text are the speed goals' cases; the others show the error rates at
  // that speed, against the command line given the one right language.
  for (const TextBlock& block :
       {englishParagraph(), codeEditor(), numberTable(), mixedScripts(), traditionalChinese(15), japanese(), hebrew()}) {
    const std::filesystem::path image = folder / "block.png";
    block.image.save(QString::fromStdString(image.string()), "PNG");
    const QString expected = block.lines.join('\n');
    // The first request of a block loads what it needs; the app's later ones find it loaded.
    const auto coldStart = std::chrono::steady_clock::now();
    std::optional<QString> ours = recognize(daemon, image.string(), next);
    const double cold = elapsedMs(coldStart);
    std::optional<QString> theirs;
    std::vector<double> oursMs, cliMs, cliOneMs;
    for (int i = 0; i < runs && ours; ++i) {
      auto start = std::chrono::steady_clock::now();
      ours = recognize(daemon, image.string(), next);
      oursMs.push_back(elapsedMs(start));
      start = std::chrono::steady_clock::now();
      theirs = commandLine(image, block.cliLanguages, false);
      cliMs.push_back(elapsedMs(start));
      start = std::chrono::steady_clock::now();
      if (!commandLine(image, block.cliLanguages, true)) theirs.reset();
      cliOneMs.push_back(elapsedMs(start));
      if (!theirs) break;
    }
    if (!ours || !theirs) {
      std::printf("| %s | %s failed | | | | | | %s | %s |\n", block.name.c_str(), ours ? "the CLI" : "the daemon",
                  block.cliLanguages.c_str(), load_average().c_str());
      continue;
    }
    const double o = median(oursMs), c = median(cliMs), c1 = median(cliOneMs);
    std::printf("| %s (first request %.0f ms) | %.0f | %.0f | %.0f | %.2f | %.2f %% | %.2f %% | %s | %s |\n",
                block.name.c_str(), cold, o, c, c1, o / std::min(c, c1),
                100 * characterErrorRate(expected, *ours), 100 * characterErrorRate(expected, *theirs),
                block.cliLanguages.c_str(), load_average().c_str());
    std::fflush(stdout);
  }
  return 0;
}
