#include "daemon/recording/media/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace marvokel::daemon::media {

namespace {
void clearToBlack(PixelBuffer& buffer) {
  // Bytes between rows, if any, are zero; the pixels opaque black, in one pass.
  if (buffer.stride != buffer.width * 4) std::fill(buffer.bytes.begin(), buffer.bytes.end(), std::uint8_t{0});
  constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
  for (int y = 0; y < buffer.height; ++y) {
    std::uint8_t* row = buffer.row(y);
    for (int x = 0; x < buffer.width; ++x) std::memcpy(row + std::size_t(x) * 4, kBlack, 4);
  }
}
}  // namespace

PixelBuffer PixelBuffer::black(int width, int height) {
  PixelBuffer buffer;
  buffer.width = std::max(width, 0);
  buffer.height = std::max(height, 0);
  buffer.stride = buffer.width * 4;
  buffer.bytes.resize(std::size_t(buffer.stride) * std::size_t(buffer.height));
  clearToBlack(buffer);
  return buffer;
}

PixelBufferPool::PixelBufferPool(int width, int height, std::size_t capacity)
    : width_(width), height_(height), capacity_(capacity) {}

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
      if (buffer->width != width_ || buffer->height != height_ || buffer->stride != width_ * 4 ||
          buffer->bytes.size() != std::size_t(width_) * 4 * std::size_t(height_))
        *buffer = PixelBuffer::black(width_, height_);
      else if (cleared)
        clearToBlack(*buffer);
      return buffer;
    }
  }
  if (onlyKept && kept_.size() >= capacity_) return nullptr;
  auto fresh = std::make_shared<PixelBuffer>(PixelBuffer::black(width_, height_));
  if (kept_.size() < capacity_) kept_.push_back(fresh);
  return fresh;
}

}  // namespace marvokel::daemon::media
