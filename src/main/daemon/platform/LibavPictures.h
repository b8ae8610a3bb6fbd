#pragma once

#include <memory>

#include "daemon/platform/MediaSupport.h"

namespace marvokel::daemon::backends {

// Camera frames decoded (motion JPEG) and converted with libav.
std::unique_ptr<CameraFrameDecoder> makeLibavCameraDecoder(CameraFrameConverter::Format format, int width,
                                                           int height);

// Bilinear scaling with libswscale; the context is kept while sizes stay.
std::unique_ptr<PictureScaler> makeLibavPictureScaler();

}  // namespace marvokel::daemon::backends
