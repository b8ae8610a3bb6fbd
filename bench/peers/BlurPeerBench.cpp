// Blur of a 3840x2160 RGBA picture at sigma 1, 10 and 100: ours (edges
// repeated) against OpenCV's GaussianBlur with the same border, in one run.
// Our runs and OpenCV's alternate, so that both meet the same load on a
// shared machine; the median of each is printed. Run by hand or through
// bench/run-peers.
//
//   blur_peer_bench [sigma...]     (default: 1 10 100)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "PeerTiming.h"
#include "app/render/Blur.h"

#if defined(MARVOKEL_BENCH_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

using marvokel::bench::load_average;

constexpr int kWidth = 3840, kHeight = 2160;

template <typename Run>
double time_ms(const Run& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<float> sigmas;
  for (int i = 1; i < argc; ++i) sigmas.push_back(std::strtof(argv[i], nullptr));
  if (sigmas.empty()) sigmas = {1.0f, 10.0f, 100.0f};
  std::vector<std::uint8_t> original(std::size_t(kWidth) * kHeight * 4);
  std::mt19937 rng(7);
  for (auto& b : original) b = std::uint8_t(rng());
  std::vector<std::uint8_t> work = original;
  std::printf("| sigma | ours ms | OpenCV ms | ratio | load |\n| --- | --- | --- | --- | --- |\n");
  for (const float sigma : sigmas) {
    const auto ours_once = [&] { marvokel::blur::blur_image_rgba(work, kWidth, kHeight, sigma); };
    ours_once();  // warm: worker threads, line buffers
    std::vector<double> ours, peer;
#if defined(MARVOKEL_BENCH_OPENCV)
    cv::Mat source(kHeight, kWidth, CV_8UC4, original.data()), target;
    const auto peer_once = [&] {
      cv::GaussianBlur(source, target, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    };
    // OpenCV's direct kernel at sigma 100 takes seconds: one run of it.
    const int peer_runs = sigma >= 100 ? 1 : 7;
    if (peer_runs > 1) peer_once();  // warm: its threads and the target picture
    for (int i = 0; i < 7; ++i) {
      ours.push_back(time_ms(ours_once));
      if (i < peer_runs) peer.push_back(time_ms(peer_once));
    }
#else
    for (int i = 0; i < 7; ++i) ours.push_back(time_ms(ours_once));
#endif
    if (!peer.empty()) {
      const double a = median(ours), b = median(peer);
      std::printf("| %.0f | %.1f | %.1f | %.2f | %s |\n", sigma, a, b, a / b, load_average().c_str());
    } else {
      std::printf("| %.0f | %.1f | n/a (no OpenCV: install libopencv-dev and reconfigure) | - | %s |\n", sigma,
                  median(ours), load_average().c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
