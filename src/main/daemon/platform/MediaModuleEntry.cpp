#include "daemon/platform/LibavAudioWriter.h"
#include "daemon/platform/LibavMovieWriter.h"
#include "daemon/platform/LibavPictures.h"
#include "daemon/platform/MediaSupport.h"
#include "daemon/platform/TesseractTextRecognizer.h"
#include "daemon/platform/ZXingBarcodeDetector.h"

namespace marvokel::daemon::backends {
namespace {

const MediaSupport kTable{
    .version = MediaSupport::kVersion,
    .textRecognizer = []() -> std::shared_ptr<TextRecognizer> { return std::make_shared<TesseractTextRecognizer>(); },
    .barcodeDetector = []() -> std::shared_ptr<BarcodeDetector> { return std::make_shared<ZXingBarcodeDetector>(); },
    .movieWriter = &libav::makeMovieWriter,
    .audioWriter = &libav::makeAudioWriter,
    .cameraFrameDecoder = &makeLibavCameraDecoder,
    .pictureScaler = &makeLibavPictureScaler,
    .yuv420Converter = &makeLibavYuv420Converter,
};

}  // namespace
}  // namespace marvokel::daemon::backends

extern "C" __attribute__((visibility("default"))) const marvokel::daemon::backends::MediaSupport*
marvokel_media_support() {
  return &marvokel::daemon::backends::kTable;
}
