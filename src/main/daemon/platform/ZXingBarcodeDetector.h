#pragma once

#include "daemon/recognition/BarcodeDetector.h"

namespace marvokel::daemon::backends {

// Barcode detection with ZXing-cpp, every format it reads. Codes it finds
// but cannot decode are left out.
class ZXingBarcodeDetector final : public BarcodeDetector {
 public:
  std::expected<std::vector<BarcodeObservation>, std::string> detect(const QImage& image) override;
};

}  // namespace marvokel::daemon::backends
