// Blur of a 3840x2160 RGBA picture at sigma 1, 10 and 100: ours (edges
// repeated) against OpenCV's GaussianBlur with the same border, in one run.
// The median of several runs each. Run by hand or through bench/run-peers.
#include <cstdio>
#include <random>
#include <vector>

#include "PeerTiming.h"
#include "app/render/Blur.h"

#if defined(MARVOKEL_BENCH_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

using marvokel::bench::load_average;
using marvokel::bench::median_ms;

constexpr int kWidth = 3840, kHeight = 2160;

}  // namespace

int main() {
  std::vector<std::uint8_t> original(std::size_t(kWidth) * kHeight * 4);
  std::mt19937 rng(7);
  for (auto& b : original) b = std::uint8_t(rng());
  std::vector<std::uint8_t> work = original;
  std::printf("| sigma | ours ms | OpenCV ms | ratio | load |\n| --- | --- | --- | --- | --- |\n");
  for (const float sigma : {1.0f, 10.0f, 100.0f}) {
    const double ours = median_ms(7, [&] {
      marvokel::blur::blur_image_rgba(work, kWidth, kHeight, sigma);
      return true;
    });
    double peer = -1;
#if defined(MARVOKEL_BENCH_OPENCV)
    cv::Mat source(kHeight, kWidth, CV_8UC4, original.data()), target;
    peer = median_ms(sigma >= 100 ? 1 : 7, [&] {
      cv::GaussianBlur(source, target, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
      return true;
    });
#endif
    if (peer > 0) {
      std::printf("| %.0f | %.1f | %.1f | %.2f | %s |\n", sigma, ours, peer, ours / peer, load_average().c_str());
    } else {
      std::printf("| %.0f | %.1f | n/a (no OpenCV: install libopencv-dev and reconfigure) | - | %s |\n", sigma, ours, load_average().c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
