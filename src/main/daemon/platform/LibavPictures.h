#pragma once

#include <memory>

#include "daemon/platform/MediaSupport.h"

namespace marvokel::daemon::backends {

// Camera frames decoded (motion JPEG) and converted with libav.
std::unique_ptr<CameraFrameDecoder> makeLibavCameraDecoder(CameraFrameConverter::Format format, int width,
                                                           int height);

// Bilinear scaling with libswscale; the context is kept while sizes stay.
std::unique_ptr<PictureScaler> makeLibavPictureScaler();

// Conversion in bands on threads of its own (libav::Yuv420Conversion), set up
// for frames of this size.
std::unique_ptr<Yuv420Converter> makeLibavYuv420Converter(int width, int height);

}  // namespace marvokel::daemon::backends
