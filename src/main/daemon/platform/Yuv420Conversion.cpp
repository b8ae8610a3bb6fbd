#include "daemon/platform/Yuv420Conversion.h"


#include <algorithm>

#include "common/thread/ThreadName.h"
#include "daemon/platform/LibavPictures.h"

namespace marvokel::daemon::libav {

namespace {

// Bands shorter than this cost more in hand-over than they save.
constexpr int kShortestBand = 64;

// BT.709, limited range, from full-range R'G'B': the weights times 2^15.
constexpr int kLumaRed = 5983, kLumaGreen = 20127, kLumaBlue = 2032;        // 0.18259 0.61423 0.06201
constexpr int kBlueRed = -3298, kBlueGreen = -11094, kBlueBlue = 14392;     // -0.10064 -0.33857 0.43922
constexpr int kRedRed = 14392, kRedGreen = -13073, kRedBlue = -1320;        // 0.43922 -0.39894 -0.04027

// Written as plain loops that the compiler turns into vector code (AVX2
// where the processor has it): several times faster than libswscale's
// general path, which took 17 ms for a 1080p frame on one core.
__attribute__((target_clones("avx2", "default"), optimize("tree-vectorize", "vect-cost-model=dynamic"))) void
lumaRow(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict luma, int width) {
  for (int x = 0; x < width; ++x) {
    const int b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
    luma[x] = static_cast<std::uint8_t>((kLumaRed * r + kLumaGreen * g + kLumaBlue * b + (16 << 15) + (1 << 14)) >> 15);
  }
}

// Each chroma sample is the mean of the 2 x 2 pixels it stands for.
__attribute__((target_clones("avx2", "default"), optimize("tree-vectorize", "vect-cost-model=dynamic"))) void
chromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, std::uint8_t* __restrict blue,
          std::uint8_t* __restrict red, int pairs) {
  for (int x = 0; x < pairs; ++x) {
    const int b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
    const int g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
    const int r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
    // Sums of four pixels: two more bits to drop.
    blue[x] = static_cast<std::uint8_t>((kBlueRed * r + kBlueGreen * g + kBlueBlue * b + (128 << 17) + (1 << 16)) >> 17);
    red[x] = static_cast<std::uint8_t>((kRedRed * r + kRedGreen * g + kRedBlue * b + (128 << 17) + (1 << 16)) >> 17);
  }
}

}  // namespace

struct Yuv420Conversion::Band {
  int top = 0;  // even rows of the picture this band converts
  int bottom = 0;

  void convert(int width, const std::uint8_t* bgra, int stride, std::uint8_t* const planes[3],
               const int linesizes[3]) const {
    for (int y = top; y < bottom; y += 2) {
      const std::uint8_t* upper = bgra + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
      const std::uint8_t* lower = upper + stride;
      lumaRow(upper, planes[0] + static_cast<std::size_t>(y) * linesizes[0], width);
      lumaRow(lower, planes[0] + static_cast<std::size_t>(y + 1) * linesizes[0], width);
      chromaRow(upper, lower, planes[1] + static_cast<std::size_t>(y / 2) * linesizes[1],
                planes[2] + static_cast<std::size_t>(y / 2) * linesizes[2], width / 2);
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
  for (int i = 0; i < count; ++i) {
    auto band = std::make_unique<Band>();
    band->top = i * rows;
    band->bottom = i == count - 1 ? height_ : (i + 1) * rows;
    bands_.push_back(std::move(band));
  }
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
  thread::set_current_name("yuv-convert");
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
    if (frame.format != media::PixelBuffer::Format::yuv420 ||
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
