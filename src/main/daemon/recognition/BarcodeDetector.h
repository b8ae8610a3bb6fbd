#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace marvokel::daemon {

enum class BarcodeSymbology { qr, other };

// One code found in an image.
struct BarcodeObservation {
  BarcodeSymbology symbology = BarcodeSymbology::other;
  std::optional<std::string> payload;  // its text, when it has one
};

// Barcode detection on decoded images, every symbology it knows. May run on
// several pool threads at once; blocks until done.
class BarcodeDetector {
 public:
  virtual ~BarcodeDetector() = default;
  // The codes in the detector's order, or the failure's message.
  virtual std::expected<std::vector<BarcodeObservation>, std::string> detect(const QImage& image) = 0;
};

}  // namespace marvokel::daemon
