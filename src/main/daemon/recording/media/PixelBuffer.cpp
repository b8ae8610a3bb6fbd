#include "daemon/recording/media/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace marvokel::daemon::media {

namespace {

using Format = PixelBuffer::Format;

// Limited-range black: Y 16, Cb and Cr 128.
constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kNeutralChroma = 128;

// Luma rows 64-byte aligned, as libswscale's vector code likes them; chroma
// rows half that.
int strideFor(int width, Format format) { return format == Format::bgra ? width * 4 : (width + 63) & ~63; }

std::size_t sizeFor(int height, int stride, Format format) {
  const std::size_t luma = std::size_t(stride) * std::size_t(height);
  return format == Format::bgra ? luma : luma + luma / 2;
}

void clearToBlack(PixelBuffer& buffer) {
  if (buffer.format == Format::yuv420) {
    const std::size_t luma = std::size_t(buffer.stride) * std::size_t(buffer.height);
    std::fill(buffer.bytes.begin(), buffer.bytes.begin() + std::ptrdiff_t(luma), kBlackLuma);
    std::fill(buffer.bytes.begin() + std::ptrdiff_t(luma), buffer.bytes.end(), kNeutralChroma);
    return;
  }
  // Bytes between rows, if any, are zero; the pixels opaque black, in one pass.
  if (buffer.stride != buffer.width * 4) std::fill(buffer.bytes.begin(), buffer.bytes.end(), std::uint8_t{0});
  constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
  for (int y = 0; y < buffer.height; ++y) {
    std::uint8_t* row = buffer.row(y);
    for (int x = 0; x < buffer.width; ++x) std::memcpy(row + std::size_t(x) * 4, kBlack, 4);
  }
}
}  // namespace

PixelBuffer PixelBuffer::black(int width, int height, Format format) {
  PixelBuffer buffer;
  buffer.format = format;
  buffer.width = std::max(width, 0);
  buffer.height = std::max(height, 0);
  if (format == Format::yuv420) buffer.width &= ~1, buffer.height &= ~1;
  buffer.stride = strideFor(buffer.width, format);
  buffer.bytes.resize(sizeFor(buffer.height, buffer.stride, format));
  clearToBlack(buffer);
  return buffer;
}

std::size_t PixelBuffer::planeOffset(int index) const {
  const std::size_t luma = std::size_t(stride) * std::size_t(height);
  return index == 0 ? 0 : index == 1 ? luma : luma + luma / 4;
}

PixelBufferPool::PixelBufferPool(int width, int height, std::size_t capacity, PixelBuffer::Format format)
    : width_(format == Format::yuv420 ? width & ~1 : width),
      height_(format == Format::yuv420 ? height & ~1 : height),
      format_(format),
      capacity_(capacity) {}

PixelBufferRef PixelBufferPool::take() { return take(true, false); }

PixelBufferRef PixelBufferPool::takeUncleared() { return take(false, false); }

PixelBufferRef PixelBufferPool::takeKeptUncleared() { return take(false, true); }

PixelBufferRef PixelBufferPool::take(bool cleared, bool onlyKept) {
  std::lock_guard lock(mutex_);
  // A kept buffer that only the pool holds is free: nobody else can get a new
  // reference to it except through here.
  for (auto& buffer : kept_) {
    if (buffer.use_count() == 1) {
      // Users may have replaced the bytes or size; give back the pool's shape.
      if (buffer->format != format_ || buffer->width != width_ || buffer->height != height_ ||
          buffer->stride != strideFor(width_, format_) || buffer->bytes.size() != sizeFor(height_, buffer->stride, format_))
        *buffer = PixelBuffer::black(width_, height_, format_);
      else if (cleared)
        clearToBlack(*buffer);
      return buffer;
    }
  }
  if (onlyKept && kept_.size() >= capacity_) return nullptr;
  auto fresh = std::make_shared<PixelBuffer>(PixelBuffer::black(width_, height_, format_));
  if (kept_.size() < capacity_) kept_.push_back(fresh);
  return fresh;
}

}  // namespace marvokel::daemon::media
