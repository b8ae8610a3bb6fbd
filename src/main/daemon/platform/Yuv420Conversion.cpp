#include "daemon/platform/Yuv420Conversion.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "daemon/platform/LibavPictures.h"
#include "daemon/platform/LibavSupport.h"

namespace marvokel::daemon::libav {

namespace {

// Rows of the neighbouring bands converted with a band: more than the
// vertical chroma filter reaches, and even, so chroma rows line up.
constexpr int kMargin = 8;

// Bands shorter than this cost more in set-up than they save.
constexpr int kShortestBand = 64;

}  // namespace

struct Yuv420Conversion::Band {
  int top = 0;     // rows of the picture this band writes
  int bottom = 0;
  int from = 0;    // rows it reads: its own and the margins
  int to = 0;
  Scaler scaler;
  // Where the margins are converted too; empty when the band has none.
  std::vector<std::uint8_t> scratch;
  int scratchLinesizes[3] = {};

  bool direct() const { return from == top && to == bottom; }

  void convert(int width, const std::uint8_t* bgra, int stride, std::uint8_t* const planes[3],
               const int linesizes[3]) {
    const std::uint8_t* source[1] = {bgra + static_cast<std::size_t>(from) * static_cast<std::size_t>(stride)};
    const int sourceStrides[1] = {stride};
    if (direct()) {
      std::uint8_t* target[3] = {planes[0] + static_cast<std::size_t>(top) * linesizes[0],
                                 planes[1] + static_cast<std::size_t>(top / 2) * linesizes[1],
                                 planes[2] + static_cast<std::size_t>(top / 2) * linesizes[2]};
      sws_scale(scaler.get(), source, sourceStrides, 0, to - from, target, linesizes);
      return;
    }
    const int rows = to - from;
    std::uint8_t* luma = scratch.data();
    std::uint8_t* blue = luma + static_cast<std::size_t>(scratchLinesizes[0]) * rows;
    std::uint8_t* red = blue + static_cast<std::size_t>(scratchLinesizes[1]) * (rows / 2);
    std::uint8_t* target[3] = {luma, blue, red};
    sws_scale(scaler.get(), source, sourceStrides, 0, rows, target, scratchLinesizes);
    const int skip = top - from;
    for (int y = top; y < bottom; ++y) {
      std::memcpy(planes[0] + static_cast<std::size_t>(y) * linesizes[0],
                  luma + static_cast<std::size_t>(y - top + skip) * scratchLinesizes[0],
                  static_cast<std::size_t>(width));
    }
    for (int y = top / 2; y < bottom / 2; ++y) {
      const std::size_t at = static_cast<std::size_t>(y - top / 2 + skip / 2);
      std::memcpy(planes[1] + static_cast<std::size_t>(y) * linesizes[1], blue + at * scratchLinesizes[1],
                  static_cast<std::size_t>(width / 2));
      std::memcpy(planes[2] + static_cast<std::size_t>(y) * linesizes[2], red + at * scratchLinesizes[2],
                  static_cast<std::size_t>(width / 2));
    }
  }
};

int Yuv420Conversion::besideAnEncoder() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
}

Yuv420Conversion::Yuv420Conversion(int width, int height, int bands)
    : width_(std::max(width & ~1, 2)), height_(std::max(height & ~1, 2)) {
  const int count = std::clamp(height_ / kShortestBand, 1, std::max(bands, 1));
  const int rows = (height_ / count) & ~1;
  ready_ = true;
  for (int i = 0; i < count; ++i) {
    auto band = std::make_unique<Band>();
    band->top = i * rows;
    band->bottom = i == count - 1 ? height_ : (i + 1) * rows;
    band->from = std::max(band->top - kMargin, 0);
    band->to = std::min(band->bottom + kMargin, height_);
    const int bandRows = band->to - band->from;
    band->scaler.reset(sws_getContext(width_, bandRows, AV_PIX_FMT_BGRA, width_, bandRows, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!band->scaler) {
      ready_ = false;
    } else {
      const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
      sws_setColorspaceDetails(band->scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    }
    if (!band->direct()) {
      // Rows 64-byte aligned, as libswscale's vector code likes them.
      band->scratchLinesizes[0] = (width_ + 63) & ~63;
      band->scratchLinesizes[1] = band->scratchLinesizes[2] = (width_ / 2 + 63) & ~63;
      band->scratch.resize(static_cast<std::size_t>(band->scratchLinesizes[0]) * bandRows +
                           static_cast<std::size_t>(band->scratchLinesizes[1]) * bandRows);
    }
    bands_.push_back(std::move(band));
  }
  if (!ready_) return;
  for (std::size_t i = 1; i < bands_.size(); ++i) workers_.emplace_back([this, i] { worker(i); });
}

Yuv420Conversion::~Yuv420Conversion() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  start_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void Yuv420Conversion::convert(const std::uint8_t* bgra, int stride, std::uint8_t* const planes[3],
                               const int linesizes[3]) {
  if (!ready_) return;
  {
    std::lock_guard lock(mutex_);
    source_ = bgra;
    stride_ = stride;
    std::copy_n(planes, 3, planes_);
    std::copy_n(linesizes, 3, linesizes_);
    pending_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  bands_.front()->convert(width_, bgra, stride, planes, linesizes);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return pending_ == 0; });
}

void Yuv420Conversion::worker(std::size_t index) {
  pthread_setname_np(pthread_self(), "yuv-convert");
  std::uint64_t seen = 0;
  for (;;) {
    const std::uint8_t* source = nullptr;
    int stride = 0;
    std::uint8_t* planes[3];
    int linesizes[3];
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return closing_ || generation_ != seen; });
      if (closing_) return;
      seen = generation_;
      source = source_;
      stride = stride_;
      std::copy_n(planes_, 3, planes);
      std::copy_n(linesizes_, 3, linesizes);
    }
    bands_[index]->convert(width_, source, stride, planes, linesizes);
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      last = --pending_ == 0;
    }
    if (last) finished_.notify_one();
  }
}

}  // namespace marvokel::daemon::libav

namespace marvokel::daemon::backends {
namespace {

class LibavYuv420Converter final : public Yuv420Converter {
 public:
  LibavYuv420Converter(int width, int height) : conversion_(width, height) {}

  bool convert(const std::uint8_t* bgra, int stride, media::PixelBuffer& frame) override {
    if (!conversion_.ready() || frame.format != media::PixelBuffer::Format::yuv420 ||
        frame.width != conversion_.width() || frame.height != conversion_.height())
      return false;
    std::uint8_t* const planes[3] = {frame.plane(0), frame.plane(1), frame.plane(2)};
    const int linesizes[3] = {frame.planeStride(0), frame.planeStride(1), frame.planeStride(2)};
    conversion_.convert(bgra, stride, planes, linesizes);
    return true;
  }

 private:
  libav::Yuv420Conversion conversion_;
};

}  // namespace

std::unique_ptr<Yuv420Converter> makeLibavYuv420Converter(int width, int height) {
  return std::make_unique<LibavYuv420Converter>(width, height);
}

}  // namespace marvokel::daemon::backends
