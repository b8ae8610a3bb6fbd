// Alignment of one pair of 2880 x 1800 scroll frames (auto-scroll waits for
// each pair, so this must stay well under the capture interval), against
// OpenCV's column-band search in the same run: a band of rows from the top of
// the bottom frame's content, in a band of columns, found in the same columns
// of the top frame with matchTemplate (squared differences, grey levels) and
// minMaxLoc, OpenCV's default threads. Runs alternate; the table gives the
// median wall and CPU milliseconds (this process, every thread) and the load.
//
//   scroll_alignment_bench [runs]     (default: 15)
//
// Without OpenCV (libopencv-dev, whose CMake package the build looks for) the
// peer's rows say so.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if defined(MARVOKEL_BENCH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "daemon/scroll/ScrollFrameAligner.h"
#include "peers/PeerTiming.h"
#include "support/ScrollPageFixture.h"

namespace {

using marvokel::daemon::scroll::findOverlap;
using marvokel::daemon::scroll::ScrollFrameAlignment;

constexpr int kWidth = 2880;
constexpr int kFrameHeight = 1800;
constexpr int kHeader = 52;
constexpr int kFooter = 48;
constexpr int kStep = 1260;  // about 70 % of the view, as auto-scroll steps

// The peer's bands: rows of the bottom frame's content as the template,
// searched in the same 720 columns of the top frame.
constexpr int kTemplateRows = 200;
constexpr int kBandLeft = 240, kBandWidth = 720;

struct Pair {
  const char* name;
  QImage top;
  QImage bottom;
  int expectedOverlap = 0;
  ScrollFrameAlignment truth;
  int scroll = 0;  // rows the content moved
};

Pair textPair() {
  const auto page = marvokel::test::makeScrollPage(kWidth, kHeader, 4000, kFooter, 11);
  const int visible = kFrameHeight - kHeader - kFooter;
  return {"typical (text page)", page.frame(0, kFrameHeight), page.frame(kStep, kFrameHeight),
          kFrameHeight - kStep, {kHeader + visible - kStep, kFooter}, kStep};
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
  Pair pair{"wide search (repeats, re-rendered)", page.frame(0, kFrameHeight), page.frame(kStep + 3, kFrameHeight),
            kFrameHeight - kStep, {kHeader + visible - kStep - 3, kFooter}, kStep + 3};
  for (int y = kHeader; y < kFrameHeight - kFooter; ++y) {
    std::uint8_t* row = pair.bottom.scanLine(y);
    for (int x = y % 5; x < kWidth; x += 5) row[x * 4 + 2] ^= 1u;
  }
  return pair;
}

double cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec) +
          double(usage.ru_stime.tv_usec)) /
         1000.0;
}

struct Side {
  std::vector<double> wall, cpu;
  bool failed = false;

  void measure(const std::function<bool()>& once) {
    if (failed) return;
    const double c0 = cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    failed = !once();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(cpu_ms() - c0);
  }
  static double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

#if defined(MARVOKEL_BENCH_OPENCV)
// The peer: the scroll is where the template matches best.
int peerScroll(const Pair& pair) {
  const cv::Mat top(pair.top.height(), pair.top.width(), CV_8UC4, const_cast<uchar*>(pair.top.constBits()),
                    static_cast<std::size_t>(pair.top.bytesPerLine()));
  const cv::Mat bottom(pair.bottom.height(), pair.bottom.width(), CV_8UC4,
                       const_cast<uchar*>(pair.bottom.constBits()), static_cast<std::size_t>(pair.bottom.bytesPerLine()));
  cv::Mat image, templ, scores;
  cv::cvtColor(top(cv::Rect(kBandLeft, 0, kBandWidth, kFrameHeight)), image, cv::COLOR_RGBA2GRAY);
  cv::cvtColor(bottom(cv::Rect(kBandLeft, kHeader, kBandWidth, kTemplateRows)), templ, cv::COLOR_RGBA2GRAY);
  cv::matchTemplate(image, templ, scores, cv::TM_SQDIFF);
  cv::Point best;
  cv::minMaxLoc(scores, nullptr, nullptr, &best, nullptr);
  return best.y - kHeader;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::printf("| pair (2880x1800) | ours wall ms | ours CPU ms | OpenCV wall ms | OpenCV CPU ms | ours / OpenCV (wall) "
              "| load (1 min) |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
  for (const Pair& pair : {textPair(), wideSearchPair()}) {
    Side ours, peer;
    bool peerFound = true;
    for (int i = 0; i < runs; ++i) {
      ours.measure([&] {
        const auto result = findOverlap(pair.top, pair.bottom, pair.expectedOverlap, [] { return false; });
        return result && *result == pair.truth;
      });
#if defined(MARVOKEL_BENCH_OPENCV)
      peer.measure([&] {
        peerFound = peerScroll(pair) == pair.scroll;
        return true;
      });
#else
      peer.failed = true;
#endif
    }
    const double oursWall = Side::median(ours.wall), peerWall = Side::median(peer.wall);
    std::printf("| %s | %s | %.1f | %s | %s | %s | %s |\n", pair.name,
                ours.failed ? "failed: not the known overlap" : std::to_string(oursWall).substr(0, 6).c_str(),
                Side::median(ours.cpu),
                peer.failed ? "no OpenCV in this build" : (std::to_string(peerWall).substr(0, 6) +
                                                            (peerFound ? "" : " (wrong scroll)")).c_str(),
                peer.failed ? "" : std::to_string(Side::median(peer.cpu)).substr(0, 6).c_str(),
                ours.failed || peer.failed ? "" : std::to_string(oursWall / peerWall).substr(0, 5).c_str(),
                marvokel::bench::load_average().c_str());
    std::fflush(stdout);
  }
  return 0;
}
