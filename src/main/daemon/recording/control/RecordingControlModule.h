#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <QObject>

#include "daemon/core/Module.h"
#include "daemon/recording/control/IOSDeviceSource.h"
#include "daemon/recording/control/ProtectedTooltip.h"

namespace marvokel::daemon {

// A valid "setTooltip" request.
struct TooltipRequest {
  std::uint32_t ownerId = 0;
  std::uint64_t sequence = 0;
  std::optional<std::string> text;  // none hides
  bool dark = false;
  std::optional<UpRect> ownerFrame;
};

// Texts longer than this many user-perceived characters are refused.
inline constexpr int kTooltipTextMaximum = 4096;

// The request, or the INVALID_PARAMS message. "ownerFrame", when given, is
// an object of four numbers with a positive width and height.
std::variant<TooltipRequest, std::string> parseTooltipRequest(const std::optional<protocol::Params>& params);

// "recording-control": the protected tooltip of the recording controls, and attached iOS devices.
class RecordingControlModule final : public ContractModule<protocol::DaemonContract::RecordingControl> {
 public:
  explicit RecordingControlModule(LineWriter& out,
                                  std::shared_ptr<IOSDeviceSource> devices = std::make_shared<SystemIOSDeviceSource>(),
                                  std::shared_ptr<ProtectedTooltip> tooltip = nullptr);

  // Made on first use with the process-wide registry.
  ProtectedTooltip& tooltip();

  // Where the mouse is, for tests to move; the real pointer by default.
  void setPointSource(ProtectedTooltip::PointSource point) { point_ = std::move(point); }

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void handleSetTooltip(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleListIOSDevices(const std::string& requestId);

  std::shared_ptr<IOSDeviceSource> devices_;
  std::shared_ptr<ProtectedTooltip> tooltip_;
  ProtectedTooltip::PointSource point_ = ProtectedTooltip::mouseLocation;
  QObject queueContext_;
};

}  // namespace marvokel::daemon
