#include "daemon/platform/ZXingBarcodeDetector.h"

// Text as UTF-8, not as wide strings.
#define ZX_USE_UTF8 1
#include <ReadBarcode.h>

namespace marvokel::daemon::backends {

std::expected<std::vector<BarcodeObservation>, std::string> ZXingBarcodeDetector::detect(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Any);
  std::vector<BarcodeObservation> observations;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    BarcodeObservation observation;
    observation.symbology = result.format() == ZXing::BarcodeFormat::QRCode ? BarcodeSymbology::qr
                                                                             : BarcodeSymbology::other;
    // A code of raw bytes has no text to give.
    if (result.contentType() != ZXing::ContentType::Binary) observation.payload = result.text();
    observations.push_back(std::move(observation));
  }
  return observations;
}

}  // namespace marvokel::daemon::backends
