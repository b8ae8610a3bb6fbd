#include "daemon/platform/CameraFrameConverter.h"

#include "daemon/platform/MediaSupport.h"

namespace marvokel::daemon::backends {

CameraFrameConverter::CameraFrameConverter(Format format, int width, int height) {
  auto support = mediaSupport();
  if (support) decoder_ = (*support)->cameraFrameDecoder(format, width, height);
  else error_ = support.error();
}

CameraFrameConverter::~CameraFrameConverter() = default;

media::PixelBufferRef CameraFrameConverter::convert(std::span<const std::uint8_t> data) {
  return decoder_ ? decoder_->convert(data) : nullptr;
}

}  // namespace marvokel::daemon::backends
