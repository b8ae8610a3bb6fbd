#include "daemon/platform/ScreenFrameAssembly.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "daemon/platform/MediaSupport.h"
#include "platform/ScreenGrab.h"

namespace marvokel::daemon {

// Made at the first picture that needs scaling: a recording at the area's
// own size never opens the media module for it.
struct ScreenFrameAssembly::Scaler {
  std::unique_ptr<backends::PictureScaler> scaler;
  bool tried = false;
};

ScreenFrameAssembly::ScreenFrameAssembly(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), scaler_(std::make_unique<Scaler>()) {
  // A buffer screenshots keep (a full screen's, from the daemon's start) is
  // the picture while the assembly lives, instead of a second one beside it.
  const std::size_t bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  picture_ = platform::takeKeptPixels(bytes);
  picture_.assign(bytes, 0);
}

ScreenFrameAssembly::~ScreenFrameAssembly() { platform::keepPixelsForGrabs(std::move(picture_)); }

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
    if (!scaler_->tried) {
      scaler_->tried = true;
      if (auto support = backends::mediaSupport()) scaler_->scaler = (*support)->pictureScaler();
    }
    // Without a scaler (the module could not be loaded) the frame stays black;
    // the recording's writers fail with the reason before any frame is kept.
    if (!scaler_->scaler || !scaler_->scaler->scale(pixels, stride, width, height, bgrx, frame.row(0), frame.stride,
                                                    w, h)) {
      blackOutside(frame, 0, 0);
      return {};
    }
  }
  if (w < frame.width || h < frame.height) blackOutside(frame, w, h);
  return {0, 0, static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace marvokel::daemon
