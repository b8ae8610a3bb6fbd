#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "daemon/recording/media/PixelBuffer.h"

namespace marvokel::daemon::backends {

// Turns what a camera delivers (packed YUYV 4:2:2 or motion-JPEG frames)
// into opaque BGRA pixels. One converter per stream; not thread-safe.
class CameraFrameConverter {
 public:
  enum class Format { yuyv, mjpeg };

  CameraFrameConverter(Format format, int width, int height);
  ~CameraFrameConverter();
  CameraFrameConverter(const CameraFrameConverter&) = delete;
  CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

  // Null when the data is short or does not decode.
  media::PixelBufferRef convert(std::span<const std::uint8_t> data);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace marvokel::daemon::backends
