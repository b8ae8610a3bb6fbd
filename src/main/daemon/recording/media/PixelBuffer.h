#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace marvokel::daemon::media {

// A picture in one of two layouts. `bgra`: B, G, R, A bytes (straight alpha,
// 255 for screen frames), rows `stride` bytes apart. `yuv420`: the movie's own
// planar 4:2:0 (BT.709, limited range) of even width and height, a Y plane of
// `height` rows `stride` bytes apart, then the Cb and Cr planes of height / 2
// rows stride / 2 bytes apart; a recording's frames take 1.5 bytes a pixel
// that way instead of 4, and go to the encoder without a conversion.
struct PixelBuffer {
  enum class Format { bgra, yuv420 };
  Format format = Format::bgra;
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bytes;

  // A black, opaque buffer (yuv420: sizes rounded down to even ones).
  static PixelBuffer black(int width, int height, Format format = Format::bgra);
  std::uint8_t* row(int y) { return bytes.data() + std::size_t(y) * std::size_t(stride); }
  const std::uint8_t* row(int y) const { return bytes.data() + std::size_t(y) * std::size_t(stride); }
  // yuv420: plane 0 (Y), 1 (Cb) or 2 (Cr) and the distance between its rows.
  std::uint8_t* plane(int index) { return bytes.data() + planeOffset(index); }
  const std::uint8_t* plane(int index) const { return bytes.data() + planeOffset(index); }
  int planeStride(int index) const { return index == 0 ? stride : stride / 2; }

 private:
  std::size_t planeOffset(int index) const;
};
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Hands out black buffers of one size and layout and takes them back for reuse once
// nobody holds them any more. Keeps at most `capacity` buffers; past that,
// `take` still answers with a fresh buffer that is not kept. Thread-safe.
class PixelBufferPool {
 public:
  PixelBufferPool(int width, int height, std::size_t capacity = 8,
                  PixelBuffer::Format format = PixelBuffer::Format::bgra);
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
  PixelBuffer::Format format() const { return format_; }

 private:
  PixelBufferRef take(bool cleared, bool onlyKept);

  const int width_;
  const int height_;
  const PixelBuffer::Format format_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::vector<PixelBufferRef> kept_;  // guarded by mutex_
};

}  // namespace marvokel::daemon::media
