#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/BackgroundTasks.h"
#include "daemon/core/Module.h"
#include "daemon/recognition/BarcodeDetector.h"

namespace marvokel::daemon {

// The payload of the first QR code that has one, unchanged; "" when none does. Pure.
std::string pickQRPayload(const std::vector<BarcodeObservation>& observations);

// "qrcode": the text of a QR code in an image file.
class QRCodeModule final : public ContractModule<protocol::DaemonContract::QRCode> {
 public:
  QRCodeModule(LineWriter& out, std::shared_ptr<BarcodeDetector> detector);

  void handleDetect(const std::optional<protocol::Params>& params, const std::string& requestId);
  // The payload or the failure's message. Any thread.
  std::expected<std::string, std::string> detectQRCode(const std::string& path) const;

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

  std::shared_ptr<BarcodeDetector> detector_;
  BackgroundTasks tasks_;  // last: its jobs use the members above
};

}  // namespace marvokel::daemon
