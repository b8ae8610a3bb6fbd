#include "daemon/recognition/QRCodeModule.h"

#include "common/protocol/ErrorCodes.h"
#include "daemon/recognition/ImageFileRequest.h"

namespace marvokel::daemon {

std::string pickQRPayload(const std::vector<BarcodeObservation>& observations) {
  for (const BarcodeObservation& observation : observations) {
    if (observation.symbology == BarcodeSymbology::qr && observation.payload) return *observation.payload;
  }
  return {};
}

QRCodeModule::QRCodeModule(LineWriter& out, std::shared_ptr<BarcodeDetector> detector)
    : ContractModule(out), detector_(std::move(detector)) {}

void QRCodeModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                const std::string& requestId) {
  switch (method) {
    case Method::detect:
      handleDetect(params, requestId);
      return;
  }
}

void QRCodeModule::handleDetect(const std::optional<protocol::Params>& params, const std::string& requestId) {
  handleImageFileRequest(*this, tasks_, params, requestId,
                         {.resultKey = "payload",
                          .failureCode = protocol::error_code::kQrDetectionFailed,
                          .work = [this](const std::string& path) { return detectQRCode(path); }});
}

std::expected<std::string, std::string> QRCodeModule::detectQRCode(const std::string& path) const {
  const std::optional<QImage> image = decodeFirstImage(path);
  if (!image) return std::unexpected(std::string(kImageDecodeFailed));
  auto observations = detector_->detect(*image);
  if (!observations) return std::unexpected(std::move(observations.error()));
  return pickQRPayload(*observations);
}

}  // namespace marvokel::daemon
