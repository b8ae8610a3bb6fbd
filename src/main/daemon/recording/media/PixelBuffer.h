#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace marvokel::daemon::media {

// BGRA pixels (straight alpha, 255 for screen frames), rows `stride` bytes apart.
struct PixelBuffer {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bytes;

  // A black, opaque buffer.
  static PixelBuffer black(int width, int height);
  std::uint8_t* row(int y) { return bytes.data() + std::size_t(y) * std::size_t(stride); }
  const std::uint8_t* row(int y) const { return bytes.data() + std::size_t(y) * std::size_t(stride); }
};
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Hands out black buffers of one size and takes them back for reuse once
// nobody holds them any more. Keeps at most `capacity` buffers; past that,
// `take` still answers with a fresh buffer that is not kept. Thread-safe.
class PixelBufferPool {
 public:
  PixelBufferPool(int width, int height, std::size_t capacity = 8);
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

  PixelBufferRef take();
  // The same, but a reused buffer keeps the pixels it last held: for callers
  // that paint every pixel.
  PixelBufferRef takeUncleared();
  // As takeUncleared, but never past the capacity: none while every kept
  // buffer is held. For sources whose frames may be skipped, so that their
  // memory stays within the pool.
  PixelBufferRef takeKeptUncleared();
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  PixelBufferRef take(bool cleared, bool onlyKept);

  const int width_;
  const int height_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::vector<PixelBufferRef> kept_;  // guarded by mutex_
};

}  // namespace marvokel::daemon::media
