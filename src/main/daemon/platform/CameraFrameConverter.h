#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "daemon/recording/media/PixelBuffer.h"

namespace marvokel::daemon::backends {

class CameraFrameDecoder;

// Turns what a camera delivers (packed YUYV 4:2:2 or motion-JPEG frames)
// into opaque BGRA pixels. One converter per stream; not thread-safe.
class CameraFrameConverter {
 public:
  enum class Format { yuyv, mjpeg };

  CameraFrameConverter(Format format, int width, int height);
  ~CameraFrameConverter();
  CameraFrameConverter(const CameraFrameConverter&) = delete;
  CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

  // Why no frame will ever convert (the decoder could not be loaded).
  const std::optional<std::string>& error() const { return error_; }

  // Null when the data is short or does not decode.
  media::PixelBufferRef convert(std::span<const std::uint8_t> data);

 private:
  std::unique_ptr<CameraFrameDecoder> decoder_;
  std::optional<std::string> error_;
};

}  // namespace marvokel::daemon::backends
