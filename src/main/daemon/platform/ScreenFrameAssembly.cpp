#include "daemon/platform/ScreenFrameAssembly.h"

extern "C" {
#include <libswscale/swscale.h>
}

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace marvokel::daemon {

struct ScreenFrameAssembly::Scaler {
  SwsContext* context = nullptr;
  ~Scaler() { sws_freeContext(context); }
};

ScreenFrameAssembly::ScreenFrameAssembly(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      picture_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0),
      scaler_(std::make_unique<Scaler>()) {}

ScreenFrameAssembly::~ScreenFrameAssembly() = default;

void ScreenFrameAssembly::take(std::span<const Part> parts) {
  const platform::Rect whole{0, 0, width_, height_};
  for (const Part& part : parts) {
    const platform::Rect r = platform::intersect(part.rect, whole);
    if (r.empty() || part.pixels == nullptr) continue;
    const std::size_t from = static_cast<std::size_t>(part.rect.width) * 4;
    for (int y = 0; y < r.height; ++y) {
      const std::uint8_t* source = part.pixels + static_cast<std::size_t>(r.y - part.rect.y + y) * from +
                                   static_cast<std::size_t>(r.x - part.rect.x) * 4;
      std::memcpy(picture_.data() + (static_cast<std::size_t>(r.y + y) * width_ + r.x) * 4, source,
                  static_cast<std::size_t>(r.width) * 4);
    }
  }
}

platform::RgbaImage ScreenFrameAssembly::toRgba() const {
  platform::RgbaImage image(width_, height_);
  const std::uint8_t* from = picture_.data();
  std::uint8_t* to = image.pixels.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(width_) * height_; i < n; ++i, from += 4, to += 4) {
    to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = 255;
  }
  return image;
}

namespace {

// B, G, R, X rows into B, G, R, A rows with full alpha: a copy at memory speed.
void copyOpaque(const std::uint8_t* from, int fromStride, media::PixelBuffer& frame, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = from + static_cast<std::size_t>(y) * fromStride;
    std::uint8_t* target = frame.row(y);
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x * 4), _mm_or_si128(four, alpha));
    }
#endif
    for (; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, source + x * 4, 4);
      pixel |= 0xFF000000u;  // little-endian: the fourth byte
      std::memcpy(target + x * 4, &pixel, 4);
    }
  }
}

// Opaque black over the frame outside its top-left width x height, so that a
// reused frame shows nothing of what it held before.
void blackOutside(media::PixelBuffer& frame, int width, int height) {
  constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
  for (int y = 0; y < frame.height; ++y) {
    std::uint8_t* row = frame.row(y);
    for (int x = y < height ? width : 0; x < frame.width; ++x) std::memcpy(row + std::size_t(x) * 4, kBlack, 4);
  }
}

}  // namespace

RectD ScreenFrameAssembly::fit(media::PixelBuffer& frame, FrameFit fit) {
  return scale(picture_.data(), width_ * 4, width_, height_, /*bgrx=*/true, frame, fit);
}

RectD ScreenFrameAssembly::fit(const RgbaView& picture, media::PixelBuffer& frame, FrameFit fit) {
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
    blackOutside(frame, 0, 0);
    return {};
  }
  return scale(picture.pixels, picture.stride, picture.width, picture.height, /*bgrx=*/false, frame, fit);
}

RectD ScreenFrameAssembly::scale(const std::uint8_t* pixels, int stride, int width, int height, bool bgrx,
                                 media::PixelBuffer& frame, FrameFit fit) {
  if (frame.width <= 0 || frame.height <= 0) return {};
  const auto [w, h] = fittedSize(width, height, frame.width, frame.height, fit);
  if (bgrx && w == width && h == height) {
    copyOpaque(pixels, stride, frame, w, h);
  } else {
    // Source alpha is not wanted (grabs are opaque; a window's straight alpha
    // is dropped as before): RGB0 / BGR0 makes libswscale write it full.
    scaler_->context = sws_getCachedContext(scaler_->context, width, height, bgrx ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGB0,
                                            w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_->context == nullptr) {
      blackOutside(frame, 0, 0);
      return {};
    }
    const std::uint8_t* sourcePlanes[1] = {pixels};
    const int sourceStrides[1] = {stride};
    std::uint8_t* targetPlanes[1] = {frame.row(0)};
    const int targetStrides[1] = {frame.stride};
    sws_scale(scaler_->context, sourcePlanes, sourceStrides, 0, height, targetPlanes, targetStrides);
  }
  if (w < frame.width || h < frame.height) blackOutside(frame, w, h);
  return {0, 0, static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace marvokel::daemon
