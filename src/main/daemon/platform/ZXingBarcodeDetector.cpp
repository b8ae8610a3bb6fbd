#include "daemon/platform/ZXingBarcodeDetector.h"

// Text as UTF-8, not as wide strings.
#define ZX_USE_UTF8 1
#include <ReadBarcode.h>

namespace marvokel::daemon::backends {

namespace {

// The codes ZXing reads in a grey image, in its order; true when one is a QR code.
bool readInto(const QImage& gray, std::vector<BarcodeObservation>& observations) {
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Any);
  bool qr = false;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    BarcodeObservation observation;
    // A Micro QR code is a QR code, a small one: its text is the payload too.
    const bool qrFamily = result.format() == ZXing::BarcodeFormat::QRCode ||
                          result.format() == ZXing::BarcodeFormat::MicroQRCode;
    observation.symbology = qrFamily ? BarcodeSymbology::qr : BarcodeSymbology::other;
    qr = qr || observation.symbology == BarcodeSymbology::qr;
    // A code of raw bytes has no text to give.
    if (result.contentType() != ZXing::ContentType::Binary) observation.payload = result.text();
    observations.push_back(std::move(observation));
  }
  return qr;
}

}  // namespace

std::expected<std::vector<BarcodeObservation>, std::string> ZXingBarcodeDetector::detect(const QImage& image) {
  QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<BarcodeObservation> observations;
  if (readInto(gray, observations)) return observations;
  // A light code on a dark ground (a dark theme, a printed sticker) reads
  // once its tones are swapped; the codes found that way come after.
  gray.invertPixels();
  readInto(gray, observations);
  return observations;
}

}  // namespace marvokel::daemon::backends
